// Screens and moving between them. Only navigate changes the current screen;
// hub screens are drawn into the page host by their owners' builders.
import { $, el, icon, iconBtn } from './dom.js';
import { dismiss } from './dialog.js';
import { store } from './storage.js';
import { accountActive } from '../online/connection.js';
import { editor } from '../desk/editor.js';
import { leaveExpandedDesk } from '../desk/camera.js';
import { stop } from '../desk/draw.js';
import { hubBuilders } from '../hub/screens.js';
import { setMap } from '../story/views.js';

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

export function navigate(dest) {
  if (accountActive() && !store.developerLogin && !store.profile?.username
      && dest !== 'Welcome' && dest !== 'Settings') {
    dest = 'Username';
  }
  leaveExpandedDesk();
  if (dest === 'Settings' && shell.page !== 'Settings') {
    shell.settingsOrigin = shell.page;
    shell.settingsTab = 'Studio';
  }
  dismiss();
  stop();
  shell.page = dest;
  const body = document.body;
  body.classList.toggle('hub-mode', dest !== 'Editor');
  if (dest === 'Editor') {
    body.classList.toggle('animation-mode', editor.project?.mode === 'animation');
    body.dataset.screen = 'editor';
    return;
  }
  body.classList.remove('animation-mode');
  body.dataset.screen = dest.toLowerCase();
  renderHub(true);
  window.scrollTo(0, 0);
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
  hubBuilders[page]?.(view, page);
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

// The embedding host's back control: true when the page handled it.
export function back() {
  if (leaveExpandedDesk()) return true;
  if ($('modal').open) {
    dismiss();
    return true;
  }
  const page = shell.page;
  // The map is a view inside the editor: back leaves it before leaving the editor.
  if (page === 'Editor' && editor.map) {
    setMap(false);
    return true;
  }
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
  // Escape is left to other handlers unless it closes the expanded desk.
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && leaveExpandedDesk()) e.preventDefault();
  });
}
