// "Connect online services": reached from a sign-in on a build without a
// community, each check in its order with its sentence, and a saved connection
// that drops a provider sign-in in progress; and the setup guide in Settings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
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

test('the setup guide copies the very script the schema tests run, or selects it when the clipboard refuses', async (t) => {
  const schema = readFileSync(new URL('../../online/schema', import.meta.url), 'utf8');
  const clipboard = (page) => page.addInitScript(() => {
    window.copied = null;
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: async (text) => { if (window.refuse) throw new Error('denied'); window.copied = text; } },
    });
  });
  await withStudio(t, { beforeLoad: clipboard }, async ({ page }) => {
    await started(page);
    await page.locator('#settingsBtn').click();
    await page.getByRole('tab', { name: 'Account' }).click();
    await page.getByRole('button', { name: 'Online setup guide' }).click();
    const dialog = page.getByRole('dialog');
    assert.equal(await dialog.locator('details.tool-group > summary').count(), 14);
    assert.equal(await dialog.locator('details[open]').count(), 0, 'every section starts closed');
    // "**" marks become bold and are not shown.
    assert.ok(await dialog.locator('details.tool-group strong').count() > 0);
    assert.equal(await dialog.locator('details.tool-group p', { hasText: '**' }).count(), 0);

    await dialog.getByRole('button', { name: 'Copy schema.sql' }).click();
    await dialog.getByRole('status').filter({ hasText: 'Copied. Paste the script into Supabase SQL Editor.' }).waitFor();
    assert.equal(await page.evaluate(() => window.copied), schema);

    await page.evaluate(() => { window.refuse = true; });
    await dialog.getByRole('button', { name: 'Copy schema.sql' }).click();
    await dialog.getByRole('status').filter({ hasText: 'The whole script is selected. Use Copy on your device.' }).waitFor();
    const box = dialog.getByRole('textbox', { name: 'Complete schema.sql' });
    assert.deepEqual(await box.evaluate((area) => [document.activeElement === area, area.selectionStart, area.selectionEnd, area.value.length]),
      [true, 0, schema.length, schema.length]);
    assert.equal(await dialog.locator('details[open] summary').textContent(), '2. Copy schema.sql and create the publishing table');
  });
});
