// Saves overlap: every edit stores the whole work, and only the latest save's
// outcome reaches the status line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, enterHome } from './helper.mjs';

test('of two quick edits only the second save reports "Saved locally"', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await page.locator('[data-page="Create"]').click();
    await page.getByRole('button', { name: /Interactive story/ }).click();
    await page.getByRole('button', { name: 'New story' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('textbox').fill('Two Edits');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await page.getByRole('button', { name: 'Add choice' }).click();
    await page.waitForFunction(() => document.getElementById('saved').textContent === 'Saved locally');

    // Record every status the line shows, then make two edits in one task so
    // both transactions are in flight together.
    const shown = await page.evaluate(async () => {
      const line = document.getElementById('saved');
      const seen = [];
      new MutationObserver(() => seen.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
      const box = document.querySelector('#choices .choice-card input');
      for (const text of ['First', 'Second']) {
        box.value = text;
        box.dispatchEvent(new Event('input', { bubbles: true }));
      }
      await new Promise((resolve) => setTimeout(resolve, 1500));
      return seen;
    });
    assert.equal(shown.filter((s) => s === 'Saved locally').length, 1, `statuses: ${shown.join(' / ')}`);
    assert.equal(shown.at(-1), 'Saved locally');
  });
});
