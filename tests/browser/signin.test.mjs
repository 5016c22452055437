// Signing in against the local stand-in of the community's service, reached at
// a proper project address through request routing: an e-mail code (typed with
// a space, a resend refused inside a minute, the service's own limit), and a
// provider sign-in finished with the code the return page shows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { startService, routeTo } from '../service/service.mjs';
import { withStudio, started, readLocalJSON, pageUrl, finishSetup } from './helper.mjs';

const origin = 'https://studiotest.supabase.co';
const returnPage = 'https://return.example.test/ovalune';
const callbackHtml = readFileSync(new URL('../../online/callback.html', import.meta.url));

let service;
before(async () => { service = await startService({ redirectUrls: [returnPage] }); });
after(async () => { await service?.stop(); });

// A studio connected to the stand-in, whose return page is the project's own.
function connected() {
  return {
    local: { 'ovalune.service': JSON.stringify({ url: origin, key: service.key, callback: returnPage }) },
    beforeLoad: async (page) => {
      await routeTo(page.context(), service, origin);
      await page.context().route((address) => address.origin === new URL(returnPage).origin,
        (route) => route.fulfill({ status: 200, contentType: 'text/html', body: callbackHtml }));
    },
  };
}

const dialog = (page) => page.getByRole('dialog');
const errorLine = (page) => dialog(page).locator('.hub-error');

test('an e-mail code signs in: spaces in the code are ignored, and a resend waits a minute', async (t) => {
  await withStudio(t, connected(), async ({ page, requests }) => {
    await started(page);
    await page.getByText('Sign in to move this device’s guest drafts into your private account library, or continue offline.').waitFor();
    await page.getByRole('button', { name: 'Continue with Email' }).click();
    const email = dialog(page).getByRole('textbox', { name: 'Email address' });
    await email.fill('not an address');
    await dialog(page).getByRole('button', { name: 'Send sign-in code' }).click();
    await errorLine(page).filter({ hasText: 'Enter a valid email address.' }).waitFor();

    await email.fill('  mira@example.test ');
    await dialog(page).getByRole('button', { name: 'Send sign-in code' }).click();
    await dialog(page).getByText('Enter the code sent to mira@example.test.').waitFor();
    await dialog(page).getByRole('button', { name: 'Send a new code' }).click();
    await errorLine(page).filter({ hasText: 'Wait one minute after your last email before requesting another code.' }).waitFor();

    // The service keeps its own minute: the same address again is refused there.
    await dialog(page).getByRole('button', { name: 'Use another email' }).click();
    await email.fill('mira@example.test');
    await dialog(page).getByRole('button', { name: 'Send sign-in code' }).click();
    await errorLine(page).filter({ hasText: 'Too many requests. Wait a minute before requesting another code. If this continues, the community may have reached its email limit.' }).waitFor();

    await service.advance(61);
    await dialog(page).getByRole('button', { name: 'Send sign-in code' }).click();
    const code = dialog(page).getByRole('textbox', { name: 'One-time code' });
    for (const wrong of ['12345', '12345678901']) {
      await code.fill(wrong);
      await dialog(page).getByRole('button', { name: 'Sign in', exact: true }).click();
      await errorLine(page).filter({ hasText: 'Enter the numeric code from your newest email.' }).waitFor();
    }
    const sent = service.codes.get('mira@example.test');
    await code.fill(`${sent.slice(0, 3)} ${sent.slice(3)}`);
    await dialog(page).getByRole('button', { name: 'Sign in', exact: true }).click();
    // A new account has no username yet, so that page comes first.
    await page.getByRole('heading', { name: 'Set up your profile' }).waitFor();
    const session = await readLocalJSON(page, 'ovalune.session');
    assert.equal(session.host, origin);
    const { rows } = await service.db.query('select id from auth.users where email = $1', ['mira@example.test']);
    assert.equal(session.id, rows[0].id);
    assert.ok(requests.every((address) => address.startsWith(origin)), `only the community was asked: ${requests}`);
  });
});

test('a provider sign-in finishes with the code the return page shows', async (t) => {
  await withStudio(t, connected(), async ({ page, context }) => {
    await started(page);
    await page.getByRole('button', { name: 'Continue with Google' }).click();
    await dialog(page).getByRole('button', { name: 'Finish sign-in' }).click();
    await errorLine(page).filter({ hasText: 'Open the provider again to start a new sign-in.' }).waitFor();

    const popup = context.waitForEvent('page');
    await dialog(page).getByRole('button', { name: 'Open Google' }).click();
    const returned = await popup;
    await returned.getByRole('heading', { name: 'Return to Ovalune' }).waitFor();
    const pending = await readLocalJSON(page, 'ovalune.pending');
    assert.equal(pending.verifier.length, 64);
    const shown = await returned.locator('#code').textContent();
    assert.ok(shown.length > 10, 'the return page shows the code');
    await returned.close();

    await dialog(page).getByRole('button', { name: 'Finish sign-in' }).click();
    await errorLine(page).filter({ hasText: 'Paste the return code first.' }).waitFor();
    await dialog(page).getByRole('textbox', { name: 'Return code' }).fill(`  ${shown}  `);
    await dialog(page).getByRole('button', { name: 'Finish sign-in' }).click();
    await page.getByRole('heading', { name: 'Set up your profile' }).waitFor();
    assert.equal(await readLocalJSON(page, 'ovalune.pending'), null);
    assert.equal((await readLocalJSON(page, 'ovalune.session')).host, origin);
  });
});

test('a provider the community has turned off is refused before the browser opens', async (t) => {
  service.settings.providers.discord = false;
  await withStudio(t, connected(), async ({ page, context }) => {
    await started(page);
    let opened = false;
    context.on('page', () => { opened = true; });
    await page.getByRole('button', { name: 'Continue with Discord' }).click();
    await dialog(page).getByRole('button', { name: 'Open Discord' }).click();
    await errorLine(page).filter({ hasText: 'Discord sign-in is not enabled for this community yet. Use email or continue on this device.' }).waitFor();
    assert.equal(opened, false);
    assert.equal(await readLocalJSON(page, 'ovalune.pending'), null);
  });
});

test('a second window follows a sign-in and a sign-out made in the first', async (t) => {
  await withStudio(t, connected(), async ({ page, context }) => {
    await started(page);
    const other = await context.newPage();
    await other.goto(pageUrl);
    await started(other);
    await other.getByRole('heading', { name: 'Sign in to Ovalune' }).waitFor();

    await page.getByRole('button', { name: 'Continue with Email' }).click();
    await dialog(page).getByRole('textbox', { name: 'Email address' }).fill('kai@example.test');
    await dialog(page).getByRole('button', { name: 'Send sign-in code' }).click();
    await dialog(page).getByText('Enter the code sent to kai@example.test.').waitFor();
    await dialog(page).getByRole('textbox', { name: 'One-time code' }).fill(service.codes.get('kai@example.test'));
    await dialog(page).getByRole('button', { name: 'Sign in', exact: true }).click();
    await page.getByRole('heading', { name: 'Set up your profile' }).waitFor();
    // The other window starts again inside the same account.
    await other.getByRole('heading', { name: 'Set up your profile' }).waitFor();
    assert.equal((await readLocalJSON(other, 'ovalune.session')).id, (await readLocalJSON(page, 'ovalune.session')).id);

    await other.locator('#settingsBtn').click();
    await other.getByRole('tab', { name: 'Account' }).click();
    await other.getByRole('button', { name: 'Sign out' }).click();
    await other.getByRole('heading', { name: 'Sign in to Ovalune' }).waitFor();
    await page.getByRole('heading', { name: 'Sign in to Ovalune' }).waitFor();
    assert.equal(await readLocalJSON(page, 'ovalune.session'), null);
  });
});

test('an expired access token is renewed once, and the requests after it carry the new one', async (t) => {
  const answer = await service.signIn('noor@example.test');
  const session = {
    id: answer.user.id, access: answer.access_token, refresh: answer.refresh_token, expires: Date.now() - 1000, host: origin,
  };
  await service.db.query("insert into public.ovalune_usernames (owner, username, changed_at) values ($1, 'noor.frames', now())", [session.id]);
  const options = connected();
  options.local['ovalune.session'] = JSON.stringify(session);
  await withStudio(t, options, async ({ page }) => {
    const renewals = [];
    const bearers = [];
    page.on('request', (request) => {
      if (request.url().includes('grant_type=refresh_token')) renewals.push(request.url());
      const bearer = request.headers().authorization;
      if (bearer && request.url().includes('/rest/v1/')) bearers.push(bearer.slice('Bearer '.length));
    });
    await started(page);
    // The username refresh at start-up needed the token: the account is known, so Setup comes next.
    await page.getByRole('heading', { name: 'Make yourself at home' }).waitFor();
    await finishSetup(page);
    await page.locator('#hubNav').getByRole('button', { name: 'Profile', exact: true }).click();
    await page.locator('.artist-handle', { hasText: '@noor.frames' }).waitFor();
    await page.reload();
    await page.getByRole('heading', { name: 'Home', exact: true }).waitFor();

    assert.equal(renewals.length, 1, 'one renewal');
    const stored = await readLocalJSON(page, 'ovalune.session');
    assert.ok(stored.expires > Date.now(), 'the renewed session is kept');
    assert.notEqual(stored.access, session.access);
    assert.ok(bearers.length >= 2, `requests after the renewal: ${bearers.length}`);
    assert.ok(bearers.every((bearer) => bearer === stored.access), 'never the expired token');
  });
});
