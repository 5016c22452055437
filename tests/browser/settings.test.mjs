// The studio's look chosen on the first run and changed in Settings, kept across
// reloads; the Account tab without an account; and the developer tools' test
// profile with its own library.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, enterHome, importWork, readLocalJSON, finishSetup } from './helper.mjs';

const storyDoc = (title) => ({
  format: 'ovalune',
  version: 1,
  mode: 'story',
  title,
  scenes: [{ id: 'one', name: 'Only', dialogue: 'A quiet harbour.', ending: false, choices: [], paper: '#fffaf0', bg: '', look: 0, fps: 4, frames: [[]] }],
});

// What a person sees of the look: the body marks and a few surfaces' colours.
function look(page) {
  return page.evaluate(() => {
    const b = document.body;
    const colour = (selector, property) => getComputedStyle(document.querySelector(selector))[property];
    return {
      marks: ['data-theme', 'data-accent', 'data-font', 'data-nav', 'data-nav-finish', 'data-nav-labels', 'data-nav-match']
        .map((name) => `${name}=${b.getAttribute(name)}`),
      opacity: b.style.getPropertyValue('--dock-opacity'),
      page: colour('body', 'backgroundColor'),
      header: colour('.hub-header', 'backgroundColor'),
      font: colour('body', 'fontFamily'),
      accent: getComputedStyle(b).getPropertyValue('--accent').trim(),
    };
  });
}

test('the first run picks theme, accent, font and dock, and Settings shows and keeps them after a reload', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await page.getByRole('button', { name: 'Continue on this device' }).click();
    await page.getByRole('heading', { name: 'Make yourself at home' }).waitFor();

    await page.getByRole('button', { name: 'Dusk', exact: true }).click();
    await page.getByRole('button', { name: 'Serif', exact: true }).click();
    await page.getByRole('button', { name: 'Mint', exact: true }).click();
    // The tab list answers the arrow keys.
    await page.getByRole('tab', { name: 'Text & theme' }).press('ArrowRight');
    assert.equal(await page.getByRole('tab', { name: 'Navigation bar' }).getAttribute('aria-selected'), 'true');
    assert.equal(await page.locator('#custom-panel-0').isHidden(), true);
    await page.getByRole('button', { name: 'Top', exact: true }).click();
    const slider = page.locator('#dockTransparency');
    await slider.fill('45');
    await page.getByText('45%').waitFor();
    await page.getByRole('button', { name: 'Solid', exact: true }).click();
    assert.equal(await slider.isHidden(), true, 'a solid bar has no transparency');
    await page.getByRole('button', { name: 'Liquid Glass', exact: true }).click();
    assert.equal(await slider.isVisible(), true);
    await page.getByRole('checkbox', { name: 'Show icon labels' }).uncheck();
    await page.getByRole('checkbox', { name: 'Match theme colour' }).check();
    assert.equal(await page.locator('.demo-strip .dock-label').first().isVisible(), false, 'the preview follows the labels');
    await finishSetup(page);

    const chosen = {
      marks: ['data-theme=dusk', 'data-accent=mint', 'data-font=serif', 'data-nav=top', 'data-nav-finish=glass',
        'data-nav-labels=false', 'data-nav-match=true'],
      opacity: '0.55',
      page: 'rgb(33, 24, 34)',
      header: 'rgb(48, 35, 49)',
      accent: '#9ee0c7',
    };
    const matches = (seen) => {
      const { font, ...rest } = seen;
      assert.deepEqual(rest, chosen);
      assert.match(font, /^Georgia/);
    };
    matches(await look(page));
    await page.reload();
    await page.getByRole('button', { name: 'Continue on this device' }).click();
    await page.getByRole('heading', { name: 'Home', exact: true }).waitFor();
    matches(await look(page));

    // Settings opens on the Studio tab with the stored choices pressed, and a
    // change there applies at once and is stored.
    await page.locator('#settingsBtn').click();
    await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor();
    assert.equal(await page.getByRole('tab', { name: 'Studio' }).getAttribute('aria-selected'), 'true');
    assert.equal(await page.getByRole('button', { name: 'Dusk', exact: true }).getAttribute('aria-pressed'), 'true');
    await page.getByRole('button', { name: 'Lagoon', exact: true }).click();
    assert.equal((await look(page)).page, 'rgb(16, 36, 38)');
    assert.equal((await readLocalJSON(page, 'ovalune.prefs')).theme, 'lagoon');
    await page.getByRole('checkbox', { name: 'Reduce motion' }).check();
    assert.equal(await page.evaluate(() => document.body.dataset.motion), 'reduced');
    await page.getByRole('button', { name: 'Done' }).click();
    await page.getByRole('heading', { name: 'Home', exact: true }).waitFor();
  });
});

test('Settings returns where it came from, keeps its tab on a redraw, and signs a guest out to Welcome', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await importWork(page, storyDoc('Harbour notes'));
    await page.locator('#topActions').getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor();
    await page.getByRole('tab', { name: 'Account' }).click();
    const account = page.locator('#settings-panel-1');
    await account.getByRole('heading', { name: 'Your account' }).waitFor();
    await account.getByText('Sign in to edit your profile and connect your studio.').waitFor();
    // Saving a connection draws the page again, on the same tab.
    await account.getByRole('button', { name: 'Online connection' }).click();
    await page.getByRole('textbox', { name: 'Supabase project URL' }).fill('https://studio.supabase.co');
    await page.getByRole('textbox', { name: 'Publishable key' }).fill('sb_publishable_Q2xpZW50S2V5Rm9yVGVzdHM');
    await page.getByRole('button', { name: 'Save connection' }).click();
    await page.getByText('Connection saved.').waitFor();
    assert.equal(await page.getByRole('tab', { name: 'Account' }).getAttribute('aria-selected'), 'true');
    await account.getByRole('heading', { name: 'Your account' }).waitFor();
    await page.getByRole('button', { name: 'Done' }).click();
    await page.locator('#art').waitFor();
    assert.equal(await page.evaluate(() => document.body.dataset.screen), 'editor');

    await page.locator('#topActions').getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('tab', { name: 'Account' }).click();
    await page.locator('#settings-panel-1').getByRole('button', { name: 'Sign in' }).click();
    await page.getByRole('heading', { name: 'Sign in to Ovalune' }).waitFor();
    assert.equal(await page.locator('#hubNav').isHidden(), true);
    // The device keeps the library: continuing shows it again.
    await page.getByRole('button', { name: 'Continue on this device' }).click();
    await page.getByRole('heading', { name: 'Home', exact: true }).waitFor();
    await page.getByRole('button', { name: /Harbour notes/ }).first().waitFor();
  });
});

test('the test profile has a library of its own, and replaying the first launch shows Setup again', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await importWork(page, storyDoc('Guest story'));
    await page.locator('#topActions').getByRole('button', { name: 'Settings' }).click();
    await page.getByText('Developer settings').click();
    await page.getByRole('button', { name: 'Log in as developer' }).click();
    // The test profile lands on its profile, set up, with an empty library.
    await page.getByRole('heading', { name: 'Studio tester' }).waitFor();
    await page.getByText('Local developer profile').waitFor();
    await page.locator('.dev-indicator', { hasText: 'Local test' }).waitFor();
    await page.getByText('Create a project to start your studio.').waitFor();
    await page.getByText('0 projects').waitFor();

    await page.getByRole('button', { name: 'Settings', exact: true }).first().click();
    await page.getByText('Developer settings').click();
    assert.equal(await page.getByRole('button', { name: 'Online connection' }).count(), 0, 'no connection for the test profile');
    await page.getByRole('button', { name: 'Replay first launch' }).click();
    await page.getByRole('button', { name: 'Continue as Studio tester' }).click();
    await page.getByRole('heading', { name: 'Make yourself at home' }).waitFor();
    await finishSetup(page);

    await page.getByRole('button', { name: 'Settings', exact: true }).first().click();
    await page.getByText('Developer settings').click();
    await page.getByRole('button', { name: 'Leave developer login' }).click();
    await page.getByRole('button', { name: 'Continue on this device' }).click();
    await page.getByRole('heading', { name: 'Home', exact: true }).waitFor();
    await page.getByRole('button', { name: /Guest story/ }).first().waitFor();
    assert.equal(await page.locator('.dev-indicator').count(), 0);
  });
});
