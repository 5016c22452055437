// Start-up: runs once after the page's scripts have loaded. The launch screen
// covers the page until both start-up and the splash time are done, so the
// first screen is built out of sight.
import { $ } from './dom.js';
import { toast } from './notices.js';
import { navigate } from './nav.js';
import { reducedMotion, setPrefs } from './prefs.js';
import { store, setupStorage, loadAccount } from './storage.js';
import { net } from '../online/connection.js';
import { prepareStarters, loadStarterSoundtrack } from '../starters/startup.js';

const splashTime = 600;

function takeSession(key) {
  try {
    const value = sessionStorage.getItem(key);
    sessionStorage.removeItem(key);
    return value;
  } catch {
    return null;
  }
}

function readSession(key) {
  try {
    return sessionStorage.getItem(key);
  } catch {
    return null;
  }
}

export async function start() {
  const splash = new Promise((resolve) => setTimeout(resolve, reducedMotion() ? 0 : splashTime));
  try {
    setPrefs();
    await setupStorage();
    await prepareStarters();
    // A failure here only costs the music: it shows its own notice.
    await loadStarterSoundtrack();
    // A session of another community is not used in this run; the stored copy stays.
    if (net.session && net.session.host !== net.service.url) net.session = null;
    if (store.developerLogin || (net.session && !readSession('ovalune.devReplay'))) {
      await loadAccount();
      const landing = takeSession('ovalune.devLanding');
      if (!store.profile.setup) navigate('Setup');
      else if (store.developerLogin && landing === 'Profile') navigate('Profile');
      else navigate('Home');
    } else {
      navigate('Welcome');
    }
    if (!store.db) toast('Device storage is unavailable. Export projects before closing.');
  } catch {
    navigate('Welcome');
    toast('Could not load the workspace. Check your device storage.');
  }
  await splash;
  $('launchScreen')?.remove();
  document.body.classList.remove('launching');
}
