// First-run setup: the last step before a new profile enters the studio.
import { el, btn, heading } from '../shell/dom.js';
import { toast } from '../shell/notices.js';
import { store, storeProfile } from '../shell/storage.js';
import { accountActive } from '../online/connection.js';
import { signInState } from '../online/account.js';
import { navigate } from '../shell/nav.js';

export function setupPage(view) {
  const card = el('section', 'setup-card');
  heading(card, 'Make yourself at home', 'Pick the look and layout of your studio. You can change them later in Settings.');
  card.append(btn('Continue', finishSetup, 'primary', 'next'));
  view.append(card);
}

async function finishSetup() {
  store.profile.setup = true;
  try {
    await storeProfile();
  } catch {
    // The profile stays set up for this visit; only the stored copy is missing.
    toast('Could not save profile.');
  }
  const dest = accountActive() ? signInState.destination : 'Home';
  signInState.destination = 'Home';
  navigate(dest);
}
