// Screens and moving between them. Only navigate changes the current screen;
// hub screens are drawn into the page host by the builders their owners register.
import { $, el, icon, iconBtn } from './dom.js';
import { dismiss } from './dialog.js';
import { leave, backStepHandled } from './hooks.js';
import { store } from './storage.js';

export const shell = {
  page: 'Welcome',
  // Settings returns to where it was entered from.
  settingsOrigin: 'Home',
  settingsTab: 'Studio',
};

export const navItems = [
  ['Home', 'home'],
  ['Explore', 'explore'],
  ['Create', 'plus'],
  ['Profile', 'user'],
];

// Screens that set the profile up or let a user in never show the dock.
const dockless = new Set(['Setup', 'Welcome', 'Username']);

// Screen name -> builder. A hub builder draws into the view it is given; the
// editor's is told the editor is about to show and says whether the open work is
// an animation.
const screens = new Map();
// The account's say over where a navigation lands (a username still to choose).
let gate = (dest) => dest;

export function registerScreen(name, build) {
  screens.set(name, build);
}

export function setScreenGate(decide) {
  gate = decide;
}

export function navigate(dest) {
  dest = gate(dest);
  if (dest === 'Settings' && shell.page !== 'Settings') {
    shell.settingsOrigin = shell.page;
    shell.settingsTab = 'Studio';
  }
  leave('navigate');
  dismiss();
  shell.page = dest;
  const body = document.body;
  body.classList.toggle('hub-mode', dest !== 'Editor');
  // Every screen starts at its top, whatever the one before was scrolled to.
  window.scrollTo(0, 0);
  if (dest === 'Editor') {
    body.classList.toggle('animation-mode', Boolean(screens.get('Editor')?.()));
    body.dataset.screen = 'editor';
    return;
  }
  body.classList.remove('animation-mode');
  body.dataset.screen = dest.toLowerCase();
  renderHub(true);
}

export const settings = () => navigate('Settings');

export function renderHub(transition = false) {
  const page = shell.page;
  if (page === 'Editor') return;
  const section = page === 'Story writing' || page === 'Animations' ? 'Create' : page;
  const dock = $('hubNav');
  dock.hidden = dockless.has(page) || !store.profile?.setup;
  $('settingsBtn').hidden = page === 'Settings';
  if (!dock.children.length) populateDock(dock, navigate);
  selectDockTab(dock, section);

  const view = el('div', transition ? 'hub-view entering' : 'hub-view');
  $('hubPage').replaceChildren(view);
  screens.get(page)?.(view, page);
}

export function populateDock(dock, onSelect, preview = false) {
  dock.classList.add('nav-dock');
  for (const [name, glyph] of navItems) {
    const tab = el('button', 'hub-tab');
    tab.type = 'button';
    tab.append(icon(glyph), el('span', 'dock-label', name));
    tab.addEventListener('click', () => onSelect(name));
    if (!preview) tab.dataset.page = name;
    tab.setAttribute('aria-label', preview ? `Preview ${name}` : name);
    tab.title = name;
    dock.append(tab);
  }
}

export function selectDockTab(dock, name, preview = false) {
  const index = navItems.findIndex(([item]) => item === name);
  dock.style.setProperty('--active-index', String(Math.max(index, 0)));
  dock.classList.toggle('no-selection', index === -1);
  [...dock.children].forEach((tab, i) => {
    tab.classList.toggle('current', i === index);
    if (preview) tab.setAttribute('aria-pressed', String(i === index));
    else if (i === index) tab.setAttribute('aria-current', 'page');
    else tab.removeAttribute('aria-current');
  });
}

// The embedding host's back control: true when the page handled it. The checks
// registered at wiring time (the desk, the dialog, the editor's views) come first.
export function back() {
  if (backStepHandled()) return true;
  const page = shell.page;
  if (page === 'Settings') navigate(shell.settingsOrigin);
  else if (page === 'Story writing' || page === 'Animations') navigate('Create');
  else if (['Editor', 'Explore', 'Create', 'Profile'].includes(page)) navigate('Home');
  else return false;
  return true;
}

export function wireShell() {
  const settingsBtn = $('settingsBtn');
  settingsBtn.append(icon('settings'));
  settingsBtn.addEventListener('click', settings);
  const exit = $('exitStudio');
  exit.append(icon('home'));
  exit.addEventListener('click', () => navigate('Home'));
  $('topActions').append(iconBtn('Settings', settings, 'settings'));
  window.ovaluneBack = back;
}
