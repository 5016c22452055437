// Tours: a floating card beside one highlighted control at a time. At most one
// runs; a tour finished or skipped is remembered in the profile, and the editor's
// tours start by themselves only until then.
import { el, btn } from '../shell/dom.js';
import { onLeave } from '../shell/hooks.js';
import { dismiss } from '../shell/dialog.js';
import { shell, navigate } from '../shell/nav.js';
import { store, markTutorial } from '../shell/storage.js';
import { prefs } from '../shell/prefs.js';
import { editor } from '../desk/editor.js';
import { setWritingFocus } from '../writing/panel.js';
import { tours, guideNames, guideOf, cardPlace } from './steps.js';

export const tourState = { running: null };

export function guideFor(subject) {
  return guideOf(subject, prefs[subject === 'writing' ? 'writingLevel' : 'animationLevel']);
}

export function currentEditorGuide() {
  if (editor.map) return 'map';
  return guideFor(editor.writerMode ? 'writing' : 'animation');
}

const rendered = (node) => Boolean(node) && node.getClientRects().length > 0;

export function placeTour() {
  const tour = tourState.running;
  if (!tour) return;
  const box = tour.card.getBoundingClientRect();
  const { top, left } = cardPlace(tour.target.getBoundingClientRect(), box,
    { width: window.innerWidth, height: window.innerHeight });
  tour.card.style.top = `${top}px`;
  tour.card.style.left = `${left}px`;
}

export function endTour(remember = false) {
  const tour = tourState.running;
  if (!tour) return false;
  tourState.running = null;
  tour.card.remove();
  tour.target.classList.remove('tour-focus');
  if (remember && store.profile) markTutorial(tour.kind);
  // Focus goes back where it was, unless the page moved on meanwhile.
  if (tour.returnTo?.isConnected && document.activeElement === document.body) tour.returnTo.focus({ preventScroll: true });
  return true;
}

// The first step from `index` in `direction` whose control is on screen.
function findStep(steps, index, direction) {
  for (let i = index; i >= 0 && i < steps.length; i += direction) {
    const target = document.querySelector(steps[i][0]);
    if (rendered(target)) return { i, target };
  }
  return null;
}

// A settings step inside the hidden tab's panel shows that tab first.
function revealSettingsTab(selector) {
  const target = document.querySelector(selector);
  const panel = target?.closest('[role="tabpanel"]');
  if (!panel?.hidden) return;
  document.querySelector(`[role="tab"][aria-controls="${panel.id}"]`)?.click();
  const outer = panel.parentElement?.closest('[role="tabpanel"]');
  if (outer?.hidden) document.querySelector(`[role="tab"][aria-controls="${outer.id}"]`)?.click();
}

export function tutorial(kind, index = 0, direction = 1) {
  const returnTo = tourState.running?.returnTo ?? document.activeElement;
  endTour(false);
  dismiss();
  if (kind === 'home' && shell.page !== 'Home') navigate('Home');
  if (index === 0 && kind.startsWith('writing')) setWritingFocus(false);
  const steps = tours[kind];
  if (kind === 'settings') {
    const outer = document.querySelector('[role="tab"][aria-controls="settings-panel-0"]');
    if (outer?.getAttribute('aria-selected') === 'false') outer.click();
    revealSettingsTab(steps[index][0]);
  }
  const found = findStep(steps, index, direction);
  if (!found) {
    // Nothing further to show: a tour moving on is complete; going back stays put.
    if (direction > 0 && store.profile) markTutorial(kind);
    return false;
  }
  const { i, target } = found;
  const [, title, description] = steps[i];
  const card = el('section', 'tour-card');
  card.setAttribute('role', 'dialog');
  card.setAttribute('aria-label', `${title} tutorial step`);
  const guide = guideNames[kind];
  card.append(
    el('p', 'tour-progress', `${guide ? `${guide} · ` : ''}Step ${i + 1} of ${steps.length}`),
    el('h3', '', title),
    el('p', '', description),
  );
  const buttons = el('div', 'tour-buttons');
  buttons.append(btn('Skip tutorial', () => endTour(true), 'quiet'));
  if (i > 0) {
    buttons.append(btn('Back', () => {
      // Back onto a step that is not on screen shows this one again.
      if (!findStep(steps, i - 1, -1)) tutorial(kind, i);
      else tutorial(kind, i - 1, -1);
    }, 'soft'));
  }
  const last = i === steps.length - 1;
  const primary = btn(last ? 'Finish' : 'Next', () => (last ? endTour(true) : tutorial(kind, i + 1)), 'primary');
  buttons.append(primary);
  card.append(buttons);
  // Tab keeps to the card's buttons while the tour runs.
  card.addEventListener('keydown', (event) => {
    if (event.key !== 'Tab') return;
    const all = [...buttons.querySelectorAll('button')];
    const at = all.indexOf(document.activeElement);
    const next = event.shiftKey ? (at <= 0 ? all.length - 1 : at - 1) : (at + 1) % all.length;
    event.preventDefault();
    all[next].focus();
  });
  document.body.append(card);
  target.classList.add('tour-focus');
  tourState.running = { kind, card, target, returnTo };
  target.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  placeTour();
  primary.focus({ preventScroll: true });
  return true;
}

// The editor's own tour starts by itself once per profile, and only while the
// editor shows a work the maker can use.
export function firstEditorTour() {
  if (shell.page !== 'Editor' || editor.map || !store.profile) return;
  if (document.querySelector('#editor .editor-layout')?.inert) return;
  const guide = currentEditorGuide();
  if (store.profile.tutorials?.[guide] || tourState.running?.kind === guide) return;
  tutorial(guide);
}

export function wireTours() {
  window.addEventListener('resize', placeTour);
  // Capture, so scrolling panels move the card too.
  document.addEventListener('scroll', placeTour, true);
  // A dialog covers the tour: it ends unseen. Leaving the screen or Escape counts as seen.
  onLeave('dialog', () => { endTour(false); });
  onLeave(['navigate', 'escape'], () => endTour(true));
}
