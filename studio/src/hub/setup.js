// First-run setup: the last step before a new profile enters the studio, where
// it picks its look.
import { el, btn, heading } from '../shell/dom.js';
import { toast } from '../shell/notices.js';
import { store, storeProfile } from '../shell/storage.js';
import { accountActive } from '../online/connection.js';
import { signInState } from '../online/account.js';
import { navigate } from '../shell/nav.js';
import { customisationTabs } from './customise.js';
import { narratorPicker } from '../sound/picker.js';
import { tutorial } from '../guidance/tours.js';

export function setupPage(view) {
  const card = el('section', 'setup-card');
  heading(card, 'Make yourself at home', 'Pick the look and layout of your studio. You can change them later in Settings.');
  narratorPicker(card);
  card.append(customisationTabs(), btn('Continue', finishSetup, 'primary', 'next'));
  view.append(card);
}

async function finishSetup() {
  store.profile.setup = true;
  try {
    await storeProfile();
  } catch {
    // Not set up until it is stored: the next start would ask again anyway.
    store.profile.setup = false;
    toast('Could not save profile.');
    return;
  }
  const dest = accountActive() ? signInState.destination : 'Home';
  signInState.destination = 'Home';
  navigate(dest);
  if (dest === 'Home' && !store.profile.tutorials?.home) tutorial('home');
}
