// Which account's library is open, and how the page enters it: at start-up, from
// the Welcome page, and the username every signed-in account must have before it
// reaches the hub.
import { writeLocal, readSession, takeSession } from '../shell/local.js';
import { navigate } from '../shell/nav.js';
import { store, loadAccount } from '../shell/storage.js';
import { net, accountActive, requestService } from './connection.js';
import { refreshUsername } from './usernames.js';
import { claimAtLoad, claimToast, refreshTransfers } from './transfer.js';
import { toast } from '../shell/notices.js';

export const signInState = {
  // The hub page shown after a sign-in once first-run setup is done.
  destination: 'Home',
};

// The owner key of the storage follows this: the session counts only while it
// belongs to the community the studio is connected to.
export function accountSource() {
  return { session: net.session, serviceUrl: net.service.url };
}

// A signed-in account without a username sees only the username page, Welcome
// and Settings; the developer login is exempt.
export function gateScreen(dest) {
  if (accountActive() && !store.developerLogin && !store.profile?.username
      && dest !== 'Welcome' && dest !== 'Settings') {
    return 'Username';
  }
  return dest;
}

// Start-up's choice of the first screen, loading the account when there is one.
export async function firstScreen() {
  // A session of another community is not used in this run; the stored copy stays.
  if (net.session && net.session.host !== net.service.url) net.session = null;
  if (!store.developerLogin && (!net.session || readSession('ovalune.devReplay'))) return 'Welcome';
  await openAccount();
  const landing = takeSession('ovalune.devLanding');
  if (!store.profile.setup) return 'Setup';
  if (store.developerLogin && landing === 'Profile') return 'Profile';
  return 'Home';
}

// Loads the open owner's profile and library; an account also learns the username
// it chose on another device before the username gate is applied. A signed-in
// account first takes the guest drafts (claim: a sign-in) and backs them up behind.
async function openAccount(claim = false) {
  const moved = await claimAtLoad(claim);
  await loadAccount();
  if (accountActive()) refreshTransfers(store.owner);
  if (accountActive() && !store.developerLogin) await refreshUsername(store.owner).catch(() => {});
  if (moved) toast(claimToast(moved));
}

// Leaves the Welcome page: online after a sign-in, else into the guest library.
export async function enterAccount(online) {
  takeSession('ovalune.devReplay');
  if (!online) {
    net.session = null;
    writeLocal('session', null);
    signInState.destination = 'Home';
  }
  await openAccount(online);
  if (store.profile.setup) {
    navigate(signInState.destination);
    signInState.destination = 'Home';
  } else {
    navigate('Setup');
  }
}

// What else forgets the account on sign-out (a page's filter, a transfer message).
const signOutSteps = [];
export function onSignOut(step) {
  signOutSteps.push(step);
}

// Ends the session without waiting for the service, which may be unreachable;
// the device keeps the account's library and profile, only memory lets go.
export function signOut() {
  const session = net.session;
  if (session) {
    requestService('/auth/v1/logout?scope=local', 'POST', null, session.access).catch(() => {});
    net.session = null;
    writeLocal('session', null);
  }
  for (const step of signOutSteps) step();
  signInState.destination = 'Home';
  store.profile = null;
  store.library = [];
  store.currentWork = null;
  navigate('Welcome');
}
