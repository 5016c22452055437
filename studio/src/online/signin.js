// Signing in. Without a connected community the only road is this device.
import { el, btn } from '../shell/dom.js';
import { dialog, dismiss } from '../shell/dialog.js';
import { toast } from '../shell/notices.js';
import { isConfigured, configureService } from './connection.js';
import { enterAccount } from './account.js';

// Entering the device library can fail only on storage; the user stays put.
export async function continueOnDevice() {
  try {
    await enterAccount(false);
  } catch {
    toast('Could not load the workspace. Check your device storage.');
  }
}

export function signIn(method) {
  if (!isConfigured()) {
    const body = dialog(`${method} sign-in`);
    const row = el('div', 'dialog-buttons');
    row.append(
      btn('Connect online services', () => configureService(), 'quiet'),
      btn('Continue on this device', () => { dismiss(); continueOnDevice(); }, 'primary'),
    );
    body.append(
      el('p', 'dialog-note', 'This build has no online community connected yet. You can create and keep projects on this device.'),
      row,
    );
  }
}
