import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started } from './helper.mjs';

test('the launch screen goes and the page makes no request of its own', async (t) => {
  await withStudio(t, {}, async ({ page, requests }) => {
    assert.equal(await page.title(), 'Ovalune Studio');
    await started(page);
    assert.equal(await page.locator('#launchScreen').count(), 0);
    // Give any late loads a moment to show up.
    await page.waitForTimeout(300);
    assert.deepEqual(requests, []);
  });
});
