// Studio preferences: one live object, stored in local storage and applied to
// the page as body marks that the style rules read.
import { readLocal, writeLocal } from './local.js';

// Keys that always exist; the Parts that own narrator, readAloud, playerMuted
// and ghostStrength add theirs only once they store a value.
export const prefDefaults = Object.freeze({
  nav: 'bottom',
  writingLevel: 'simple',
  animationLevel: 'simple',
  navLabels: true,
  navFinish: 'glass',
  navMatchTheme: false,
  navTransparency: 28,
  accent: 'violet',
  motion: 'system',
  theme: 'default',
  font: 'default',
});

// Stored keys win over defaults and unknown keys are kept, so a newer studio's
// settings survive a round trip through an older one.
export function loadPrefs(stored = readLocal('prefs', {})) {
  const loaded = { ...prefDefaults };
  if (stored && typeof stored === 'object' && !Array.isArray(stored)) Object.assign(loaded, stored);
  // Readers who turned read-aloud on before cloud voices existed stay on the device voice.
  if (!loaded.narrator && loaded.readAloud) loaded.narrator = 'auto';
  return loaded;
}

export const prefs = loadPrefs();

// The body marks in the order they are applied: [attribute or style property, text].
export function bodyMarks(p) {
  return [
    ['data-nav', String(p.nav)],
    ['data-nav-labels', String(p.navLabels)],
    ['data-nav-finish', String(p.navFinish)],
    ['data-nav-match', String(p.navMatchTheme)],
    ['--dock-opacity', String((100 - p.navTransparency) / 100)],
    ['data-accent', String(p.accent)],
    ['data-motion', String(p.motion)],
    ['data-theme', String(p.theme)],
    ['data-font', String(p.font)],
  ];
}

// Stores first so a storage failure reaches the caller before the page changes look.
export function setPrefs() {
  writeLocal('prefs', prefs);
  const body = globalThis.document.body;
  for (const [name, value] of bodyMarks(prefs)) {
    if (name.startsWith('--')) body.style.setProperty(name, value);
    else body.setAttribute(name, value);
  }
}

export function reducedMotion() {
  if (prefs.motion === 'reduced') return true;
  return Boolean(globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches);
}
