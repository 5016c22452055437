// The name dialog: blank names are refused, and Enter while an input method is
// composing does not submit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, openWork } from './helper.mjs';

const doc = {
  format: 'ovalune', version: 1, mode: 'story', title: 'Names',
  scenes: [{ id: 'a', name: 'First', dialogue: '', ending: false, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]] }],
};

test('a name dialog refuses blank names and waits for the composition to end', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await openWork(page, doc);
    const sceneCount = () => page.locator('#sceneCount').textContent();
    await page.locator('#newScene').click();
    const dialog = page.getByRole('dialog');
    const input = dialog.getByRole('textbox', { name: 'New scene' });

    await input.fill('   ');
    await dialog.getByRole('button', { name: 'Save' }).click();
    assert.ok(await dialog.isVisible(), 'a blank name keeps the dialog open');
    assert.ok(await input.evaluate((box) => document.activeElement === box), 'focus goes back to the name');
    assert.equal(await sceneCount(), '1');

    await input.fill('Harbour');
    // What an input method sends while it is still composing.
    await input.evaluate((box) => box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true })));
    assert.ok(await dialog.isVisible(), 'Enter during composition does not submit');
    assert.equal(await sceneCount(), '1');

    await input.press('Enter');
    await dialog.waitFor({ state: 'hidden' });
    assert.equal(await sceneCount(), '2');
    assert.equal(await page.locator('#sceneHeading').textContent(), 'Harbour');
  });
});
