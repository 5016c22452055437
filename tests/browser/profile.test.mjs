// A signed-in account's profile against the local stand-in of the service: the
// username every account must choose (the client rule, a taken name, the
// cooldown learned from the server), and a profile picture that enters only
// with the media function's approval.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, routeTo } from '../service/service.mjs';
import { withStudio, started, readDatabase, solidPng, finishSetup, importWork } from './helper.mjs';

const origin = 'https://studiotest.supabase.co';
const day = 24 * 60 * 60 * 1000;

let service;
before(async () => { service = await startService(); });
after(async () => { await service?.stop(); });

// A studio that starts signed in as `email`, as after an earlier sign-in.
async function signedIn(email) {
  const answer = await service.signIn(email);
  const session = {
    id: answer.user.id,
    access: answer.access_token,
    refresh: answer.refresh_token,
    expires: Date.now() + answer.expires_in * 1000,
    host: origin,
  };
  return {
    session,
    local: {
      'ovalune.service': JSON.stringify({ url: origin, key: service.key, callback: '' }),
      'ovalune.session': JSON.stringify(session),
    },
    beforeLoad: (page) => routeTo(page.context(), service, origin),
  };
}

const usernameOf = async (id) => (await service.db.query('select username, changed_at from public.ovalune_usernames where owner = $1', [id])).rows[0];

async function storedProfile(page, owner) {
  const db = await readDatabase(page);
  return db.stores.profiles.find((row) => row.key === owner)?.value;
}

test('a new account is held on Username until a name the server accepts is saved', async (t) => {
  const taken = await signedIn('taken@example.test');
  await service.db.query("insert into public.ovalune_usernames (owner, username, changed_at) values ($1, 'paperlantern', now())", [taken.session.id]);
  const { session, ...options } = await signedIn('mira@example.test');
  await withStudio(t, options, async ({ page }) => {
    await started(page);
    await page.getByRole('heading', { name: 'Set up your profile' }).waitFor();
    // Settings is open to it; its way to the profile leads back here.
    await page.locator('#settingsBtn').click();
    await page.getByRole('tab', { name: 'Account' }).click();
    await page.getByRole('button', { name: 'View profile' }).click();
    await page.getByRole('heading', { name: 'Set up your profile' }).waitFor();

    const name = page.getByRole('textbox', { name: 'Username' });
    const error = page.locator('.account-setup .hub-error');
    const result = page.locator('.username-check [role="status"]');
    await name.fill('ab_12');
    await page.getByRole('button', { name: 'Check availability' }).click();
    await error.filter({ hasText: 'Use up to 24 characters and include at least three letters. Numbers, periods and underscores are allowed.' }).waitFor();
    await page.getByRole('button', { name: 'Continue' }).click();
    await error.filter({ hasText: 'include at least three letters' }).waitFor();

    await name.fill(' @PaperLantern ');
    await page.getByRole('button', { name: 'Check availability' }).click();
    await result.filter({ hasText: '@paperlantern is already taken.' }).waitFor();
    await page.getByRole('button', { name: 'Continue' }).click();
    await error.filter({ hasText: 'That username is already taken. Try another.' }).waitFor();

    await name.fill('mira.draws');
    await page.getByRole('button', { name: 'Check availability' }).click();
    await result.filter({ hasText: '@mira.draws is available.' }).waitFor();
    await page.getByRole('textbox', { name: 'Nickname' }).fill('Mira');
    await page.getByRole('button', { name: 'Continue' }).click();
    // A new profile then picks its look.
    await page.getByRole('heading', { name: 'Make yourself at home' }).waitFor();
    const row = await usernameOf(session.id);
    assert.equal(row.username, 'mira.draws');
    const profile = await storedProfile(page, `${origin}|${session.id}`);
    assert.equal(profile.username, 'mira.draws');
    assert.equal(profile.usernameChangedAt, row.changed_at.getTime());
    assert.equal(profile.name, 'Mira');
  });
});

test('the username cooldown comes from the server, and a bio alone saves during it', async (t) => {
  const { session, ...options } = await signedIn('ada@example.test');
  await service.db.query("insert into public.ovalune_usernames (owner, username, changed_at) values ($1, 'ada.ink', now() - interval '29 days')", [session.id]);
  await withStudio(t, options, async ({ page }) => {
    await started(page);
    // The username chosen on another device is known before the gate: Setup, not Username.
    await page.getByRole('heading', { name: 'Make yourself at home' }).waitFor();
    await finishSetup(page);
    await page.locator('#hubNav').getByRole('button', { name: 'Profile', exact: true }).click();
    await page.locator('.artist-handle', { hasText: '@ada.ink' }).waitFor();

    await page.getByRole('button', { name: 'Edit profile' }).click();
    const dialog = page.getByRole('dialog');
    const name = dialog.getByRole('textbox', { name: 'Username' });
    assert.equal(await name.isDisabled(), true, 'changed 29 days ago');
    const next = new Date((await usernameOf(session.id)).changed_at.getTime() + 30 * day);
    await dialog.getByText(`You can change your username again on ${await page.evaluate((when) => new Date(when).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' }), next.getTime())}.`).waitFor();
    await dialog.getByRole('textbox', { name: 'About me' }).fill('I draw harbours.');
    await dialog.getByRole('button', { name: 'Save profile' }).click();
    await page.getByText('I draw harbours.').waitFor();
    const kept = await storedProfile(page, `${origin}|${session.id}`);
    assert.equal(kept.username, 'ada.ink');
    assert.equal(kept.usernameChangedAt, next.getTime() - 30 * day);

    // Once the thirty days are over (on the server), the next load frees the field.
    await service.db.query("update public.ovalune_usernames set changed_at = now() - interval '31 days' where owner = $1", [session.id]);
    await page.reload();
    await page.getByRole('heading', { name: 'Home', exact: true }).waitFor();
    await page.locator('#hubNav').getByRole('button', { name: 'Profile', exact: true }).click();
    await page.getByRole('button', { name: 'Edit profile' }).click();
    await dialog.getByText('You can change your username once every 30 days.').waitFor();
    await name.fill('ada.harbour');
    await dialog.getByRole('button', { name: 'Save profile' }).click();
    await page.locator('.artist-handle', { hasText: '@ada.harbour' }).waitFor();
    assert.equal((await usernameOf(session.id)).username, 'ada.harbour');
  });
});

test('a profile picture enters only with an explicit approval; a refusal or a failed check keeps the old one', async (t) => {
  const { session, ...options } = await signedIn('lin@example.test');
  await service.db.query("insert into public.ovalune_usernames (owner, username, changed_at) values ($1, 'lin.sketches', now())", [session.id]);
  await withStudio(t, options, async ({ page }) => {
    await started(page);
    await finishSetup(page);
    await page.locator('#hubNav').getByRole('button', { name: 'Profile', exact: true }).click();
    await page.getByRole('button', { name: 'Edit profile' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Ink pen' }).click();
    const png = Buffer.from((await solidPng(page, '#3a7', 600, 400)).split(',')[1], 'base64');
    const choose = async (name = 'face.jpg', buffer = png) => {
      const chooser = page.waitForEvent('filechooser');
      await dialog.getByRole('button', { name: 'Check a custom picture' }).click();
      await (await chooser).setFiles({ name, mimeType: 'image/jpeg', buffer });
    };
    const error = dialog.locator('.hub-error');
    const checks = () => service.media.requests.filter((r) => r.action === 'avatar').length;

    // A GIF is no profile picture, whatever its name says; nothing is sent.
    await choose('face.png', Buffer.from('GIF89a\x01\x00\x01\x00\x00\x00\x00;', 'binary'));
    await error.filter({ hasText: 'Choose a JPG, PNG or WebP profile picture.' }).waitFor();
    assert.equal(checks(), 0);

    const refusals = [
      ['the function refuses', () => { service.media.approve = false; }, 'This picture did not pass the safety check. Choose another image.'],
      ['the answer says "true" as text', () => page.route(`${origin}/functions/v1/studio-media`,
        (route) => route.fulfill({ status: 200, contentType: 'application/json', body: '{"approved":"true"}' })),
      'This picture did not pass the safety check. Choose another image.'],
      ['the check fails', () => page.route(`${origin}/functions/v1/studio-media`,
        (route) => route.fulfill({ status: 503, contentType: 'text/plain', body: 'down' }), { times: 1 }),
      'Studio media is unavailable. Check the online setup guide in Settings → Account.'],
    ];
    for (const [what, arrange, sentence] of refusals) {
      await page.unroute(`${origin}/functions/v1/studio-media`);
      await arrange();
      await choose();
      await error.filter({ hasText: sentence }).waitFor();
      assert.equal(await dialog.locator('.edit-avatar .artist-avatar').getAttribute('data-symbol'), 'pen', what);
    }
    await page.unroute(`${origin}/functions/v1/studio-media`);
    service.media.approve = true;
    await choose();
    await dialog.getByText('Picture checked and ready to save.').waitFor();
    await dialog.getByRole('button', { name: 'Save profile' }).click();
    await page.locator('.artist-identity .artist-avatar img').waitFor();
    const avatar = (await storedProfile(page, `${origin}|${session.id}`)).avatar;
    assert.match(avatar, /^data:image\/jpeg;base64,/);
    const size = await page.evaluate(async (url) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      return [image.naturalWidth, image.naturalHeight];
    }, avatar);
    assert.deepEqual(size, [256, 256]);
  });
});

test('the Profile page publishes a work and makes it private again through its visibility pill', async (t) => {
  const { session, ...options } = await signedIn('rae@example.test');
  await service.db.query("insert into public.ovalune_usernames (owner, username, changed_at) values ($1, 'rae.reads', now())", [session.id]);
  await withStudio(t, options, async ({ page }) => {
    await started(page);
    await finishSetup(page);
    await importWork(page, {
      format: 'ovalune', version: 1, mode: 'story', title: 'Tide Pools',
      scenes: [{ id: 'a', name: 'Shore', dialogue: 'Low tide.', ending: true, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]] }],
    });
    await page.getByRole('button', { name: 'Return to home' }).click();
    await page.locator('#hubNav').getByRole('button', { name: 'Profile', exact: true }).click();
    await page.getByText('0 published').waitFor();
    const card = page.locator('.artist-work', { hasText: 'Tide Pools' });
    await card.getByRole('button', { name: 'Private' }).click();
    await page.getByRole('button', { name: 'Publish to Explore' }).click();
    await card.getByRole('button', { name: 'Published' }).waitFor();
    await page.getByText('1 published').waitFor();
    const published = async () => (await service.db.query('select count(*)::int as n from public.ovalune_works where owner = $1', [session.id])).rows[0].n;
    assert.equal(await published(), 1);

    await card.getByRole('button', { name: 'Published' }).click();
    await page.getByRole('button', { name: 'Make private' }).click();
    await card.getByRole('button', { name: 'Private' }).waitFor();
    await page.getByText('0 published').waitFor();
    assert.equal(await published(), 0);
  });
});
