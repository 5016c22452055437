// Settings: the Studio tab (the look, the developer tools) and the Account tab
// (the profile, the community connection, signing in and out); and the local
// test profile that the developer tools open.
import { $, el, btn, heading } from '../shell/dom.js';
import { shell, navigate } from '../shell/nav.js';
import { store, developerBuild, loadAccount, queryStore, storeProfile } from '../shell/storage.js';
import { readSession, takeSession } from '../shell/local.js';
import { net, accountActive, configureService, taskButton } from '../online/connection.js';
import { onlineSetupGuide } from '../online/setup-guide.js';
import { signOut } from '../online/account.js';
import { customisationTabs, tabSet, makeTab, makePanel } from './customise.js';
import { tutorial } from '../guidance/tours.js';
import { toolGuide } from '../guidance/help.js';
import { profileAvatar, handleText } from './artist.js';
import { profileEditor } from './profile-editor.js';
import { narratorPicker } from '../sound/picker.js';
import { stopReading } from '../sound/narration.js';

const sections = ['Studio', 'Account'];

export function settingsPage(view) {
  view.classList.add('settings-page');
  const title = el('div', 'home-title');
  heading(title, 'Settings');
  title.append(btn('Done', () => navigate(shell.settingsOrigin), 'soft'));

  const list = el('div', 'custom-tabs settings-tabs');
  list.setAttribute('role', 'tablist');
  list.setAttribute('aria-label', 'Settings sections');
  const tabs = [
    makeTab('Studio', 'sliders', 'settings-tab-0', 'settings-panel-0'),
    makeTab('Account', 'user', 'settings-tab-1', 'settings-panel-1'),
  ];
  const panels = [
    makePanel('settings-panel-0', 'settings-tab-0', 'settings-section'),
    makePanel('settings-panel-1', 'settings-tab-1', 'settings-section'),
  ];
  studioPanel(panels[0]);
  accountPanel(panels[1]);
  view.append(title, list, ...panels);
  tabSet(list, tabs, panels, Math.max(sections.indexOf(shell.settingsTab), 0), (index) => {
    shell.settingsTab = sections[index];
    stopReading();
  });
}

function studioPanel(panel) {
  const look = el('section', 'preference-card');
  look.append(customisationTabs());
  narratorPicker(look);
  if (store.profile?.setup && shell.settingsOrigin !== 'Welcome') {
    look.append(btn('Make yourself at home', () => navigate('Setup'), 'soft', 'settings'));
  }
  const guides = el('section', 'preference-card guides-card');
  const row = el('div', 'account-actions');
  row.append(
    btn('Settings tutorial', () => tutorial('settings'), 'soft', 'book'),
    btn('Tool guide', toolGuide, 'soft', 'book'),
  );
  if (store.profile?.setup) row.append(btn('Replay studio tour', () => tutorial('home'), 'soft', 'book'));
  guides.append(row);
  panel.append(look, guides);
  if (developerBuild) panel.append(developerSettings());
}

function profileShown() {
  if (store.developerLogin) return true;
  return accountActive() && net.session.expires > Date.now();
}

function accountPanel(panel) {
  const card = el('section', 'preference-card account-card');
  if (profileShown() && store.profile) {
    const who = el('div', 'account-who');
    const names = el('div');
    names.append(el('h2', '', store.profile.name), el('p', 'artist-handle', handleText()));
    who.append(profileAvatar(store.profile), names);
    const actions = el('div', 'account-actions');
    actions.append(
      btn('Edit profile', () => profileEditor(), 'soft', 'edit'),
      btn('View profile', () => navigate('Profile'), 'soft', 'user'),
    );
    card.append(who, el('p', 'muted', 'Your profile details are saved for this account on this device.'), actions);
  } else {
    card.append(el('h2', '', 'Your account'), el('p', 'muted', 'Sign in to edit your profile and connect your studio.'));
  }
  if (!store.developerLogin) {
    const online = el('div', 'account-actions');
    online.append(
      btn('Online connection', () => configureService(), 'soft', 'explore'),
      btn('Online setup guide', () => onlineSetupGuide(), 'soft', 'book'),
      btn(net.session ? 'Sign out' : 'Sign in', signOut, 'soft', 'user'),
    );
    card.append(online);
  }
  panel.append(card);
}

// Every developer restart waits for the writes already queued, then reloads.
async function restart(change) {
  if (!store.db) throw new Error('Device storage is unavailable. Export open projects before restarting.');
  await queryStore('profiles', (s) => s.count());
  await queryStore('works', (s) => s.count());
  await change?.();
  location.reload();
}

const setFlag = (key, value) => sessionStorage.setItem(key, value);
const dropFlag = (key) => sessionStorage.removeItem(key);

export function developerSettings() {
  const block = el('details', 'preference-card developer-settings');
  block.append(el('summary', '', 'Developer settings'),
    el('p', 'muted', 'Use a separate test profile on this device. Test projects stay here.'));
  const error = el('p', 'hub-error');
  error.setAttribute('role', 'alert');
  const row = el('div', 'account-actions');
  const task = (label, change, cls = 'soft') => row.append(taskButton(label, () => restart(change), error, cls));
  if (store.developerLogin) {
    task('Leave developer login', () => dropFlag('ovalune.dev'), 'primary');
  } else {
    task('Log in as developer', () => {
      setFlag('ovalune.dev', 'on');
      setFlag('ovalune.devLanding', 'Profile');
    }, 'primary');
  }
  task('Restart app');
  task('Test sign-in', () => {
    setFlag('ovalune.devReplay', 'profile');
    dropFlag('ovalune.dev');
  });
  if (store.developerLogin) {
    task('Replay first launch', async () => {
      store.profile.setup = false;
      store.profile.tutorials = {};
      await storeProfile();
      setFlag('ovalune.devReplay', '1');
      dropFlag('ovalune.dev');
    });
  }
  block.append(row, error);
  return block;
}

// The replay of the test profile that the Welcome page offers, if one is pending.
export function testerReplay() {
  return readSession('ovalune.devReplay');
}

export async function loadTester(testProfileSetup) {
  setFlag('ovalune.dev', 'on');
  store.developerLogin = true;
  try {
    await loadAccount();
  } catch (error) {
    dropFlag('ovalune.dev');
    store.developerLogin = false;
    throw error;
  }
  takeSession('ovalune.devReplay');
  showTesterIndicator();
  if (testProfileSetup) navigate('Username');
  else navigate(store.profile.setup ? 'Profile' : 'Setup');
}

export function showTesterIndicator() {
  const brand = document.querySelector('.hub-header .brand');
  if (!brand || $('devIndicator')) return;
  const label = el('span', 'dev-indicator', 'Local test');
  label.id = 'devIndicator';
  brand.after(label);
}
