// "Connect online services": reached from a sign-in on a build without a
// community, each check in its order with its sentence, and a saved connection
// that drops a provider sign-in in progress.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, readLocalJSON, notice } from './helper.mjs';

const publishable = 'sb_publishable_Q2xpZW50S2V5Rm9yVGVzdHM';

test('the connection dialog checks address, key and return page in order, then saves', async (t) => {
  await withStudio(t, { local: { 'ovalune.pending': JSON.stringify({ provider: 'Google' }) } }, async ({ page }) => {
    await started(page);
    await page.getByRole('button', { name: 'Continue with Email' }).click();
    await page.getByRole('button', { name: 'Connect online services' }).click();
    const dialog = page.getByRole('dialog');
    const address = dialog.getByRole('textbox', { name: 'Supabase project URL' });
    const key = dialog.getByRole('textbox', { name: 'Publishable key' });
    const back = dialog.getByRole('textbox', { name: 'HTTPS sign-in return page' });
    const error = dialog.locator('.hub-error');

    const cases = [
      ['https://Studio.supabase.co', publishable, '', 'Enter your HTTPS Supabase project URL.'],
      ['https://studio.supabase.co/rest/v1', publishable, '', 'Enter your HTTPS Supabase project URL.'],
      ['https://studio.supabase.co', 'not-a-key', 'http://example.com', 'Use a publishable key or a legacy anon key.'],
      ['https://studio.supabase.co', publishable, 'http://example.com/back', 'The return page must use HTTPS.'],
    ];
    for (const [typedAddress, typedKey, typedBack, sentence] of cases) {
      await address.fill(typedAddress);
      await key.fill(typedKey);
      await back.fill(typedBack);
      await dialog.getByRole('button', { name: 'Save connection' }).click();
      await error.filter({ hasText: sentence }).waitFor();
      assert.equal(await readLocalJSON(page, 'ovalune.service'), null, `${sentence}: nothing stored`);
    }

    await address.fill('  https://studio.supabase.co/ ');
    await back.fill('https://example.com/back');
    await dialog.getByRole('button', { name: 'Save connection' }).click();
    await page.waitForFunction(() => !document.getElementById('modal').open);
    assert.equal((await notice(page)).text, 'Connection saved.');
    assert.deepEqual(await readLocalJSON(page, 'ovalune.service'),
      { url: 'https://studio.supabase.co', key: publishable, callback: 'https://example.com/back' });
    assert.equal(await readLocalJSON(page, 'ovalune.pending'), null, 'a provider sign-in in progress is dropped');
    // Welcome now speaks of a connected community.
    await page.getByText('Sign in to move this device’s guest drafts into your private account library, or continue offline.').waitFor();
  });
});
