// The front door: sign in to the community or continue on this device.
import { el, btn, icon, pic, svgPath } from '../shell/dom.js';
import { discordMark } from '../shell/glyphs.js';
import { isConfigured } from '../online/connection.js';
import { signIn, continueOnDevice } from '../online/signin.js';
import { deskArt } from '../starters/media.js';
import { toast } from '../shell/notices.js';
import { testerReplay, loadTester } from './settings.js';

function providerMark(method) {
  const mark = el('span', `provider-mark ${method.toLowerCase()}`);
  mark.setAttribute('aria-hidden', 'true');
  if (method === 'Google') {
    mark.textContent = 'G';
  } else if (method === 'Email') {
    mark.append(icon('mail'));
  } else {
    mark.append(svgPath(discordMark));
  }
  return mark;
}

export function welcome(parent) {
  const grid = el('div', 'welcome-grid');
  const box = el('section', 'signin');
  box.append(
    el('h1', '', 'Sign in to Ovalune'),
    el('p', 'muted', isConfigured()
      ? 'Sign in to move this device’s guest drafts into your private account library, or continue offline.'
      : 'Start creating on this device. Online sign-in becomes available when you connect a community in Settings.'),
  );
  const providers = el('div', 'providers');
  for (const method of ['Google', 'Email', 'Discord']) {
    const button = btn(`Continue with ${method}`, () => signIn(method), 'provider');
    button.prepend(providerMark(method));
    providers.append(button);
  }
  box.append(providers, btn('Continue on this device', continueOnDevice, 'primary offline', 'next'));
  const replay = testerReplay();
  if (replay) {
    const setup = replay === 'profile';
    const tester = btn(setup ? 'Sign in with test account' : 'Continue as Studio tester', async () => {
      tester.disabled = true;
      try {
        await loadTester(setup);
      } catch {
        tester.disabled = false;
        toast('Could not open the test profile. Try again.');
      }
    }, 'soft');
    box.append(tester);
  }
  const art = el('div', 'signin-art');
  art.append(pic(deskArt));
  grid.append(box, art);
  parent.append(grid);
}
