// The look: every theme's and accent's colours on the page's surfaces, the main
// screens at five widths in two themes (kept as pictures to look at), and an
// accessibility engine over every screen, a dialog and a tour step in every
// theme, failing on serious and critical findings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, mkdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { withStudio, started, enterHome, importWork, skipTour } from './helper.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const axeSource = readFileSync(join(root, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
const shots = join(root, 'build', 'test-shots', 'design');

// page, side, panel, input, border, ink, muted, dim, bar, raised, grid, dot
const themes = {
  default: ['#0e1320', '#131a2b', '#192236', '#101727', '#33405a', '#f2f0fa', '#b5bfd4', '#a0acc5', '#191a23', '#262632', '#1e1f29', '#363643'],
  forest: ['#101b18', '#17241f', '#1e3029', '#121e19', '#395044', '#e5f3e9', '#b0c9b9', '#92ac9c', '#192924', '#253b31', '#203229', '#364c40'],
  dusk: ['#211822', '#291e2a', '#352735', '#231924', '#544052', '#fff1f5', '#d5bbca', '#b69aab', '#302331', '#402e40', '#392b36', '#52404b'],
  ocean: ['#0c1c27', '#102330', '#18313f', '#102431', '#335263', '#ebf5fa', '#afcdd9', '#94adba', '#122a37', '#203c49', '#162c38', '#334e5a'],
  ember: ['#201815', '#2a1e1a', '#372720', '#261c18', '#574036', '#fff1e7', '#d4b8a6', '#b79a8b', '#2e221b', '#423027', '#342820', '#534032'],
  indigo: ['#15172b', '#1c1f37', '#252944', '#191c33', '#404768', '#edf0ff', '#b6bfdf', '#9da7ca', '#21243d', '#2b3050', '#21273f', '#3c4461'],
  sakura: ['#241922', '#32212d', '#402936', '#2b1c26', '#644252', '#fff1f2', '#dcc1ca', '#bda4ae', '#32212d', '#513341', '#35242e', '#694456'],
  lagoon: ['#102426', '#183033', '#203a3b', '#152c2d', '#395852', '#ebf9eb', '#bed5c8', '#9cb8b2', '#183033', '#2a4643', '#203835', '#496760'],
};
const tokens = ['--page', '--side', '--panel', '--input', '--border', '--ink', '--muted', '--dim', '--theme-bar', '--theme-raised', '--theme-grid', '--theme-dot'];
const accents = { violet: ['#b5a0ff', '#baabff', '#553492'], mint: ['#9ee0c7', '#a6e8ce', '#155748'], rose: ['#edb2c6', '#f2bbcd', '#812d51'] };

const story = {
  format: 'ovalune',
  version: 1,
  mode: 'story',
  title: 'Harbour Night',
  scenes: [
    { id: 'a', name: 'Pier', dialogue: 'Lanterns sway over the water.', ending: false, choices: [{ text: 'Wait', to: 'b', remember: 'waited' }], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]] },
    { id: 'b', name: 'Boat', dialogue: 'A boat glides in.', ending: true, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]] },
  ],
};

const tokenValues = (page, names) => page.evaluate((list) => {
  const style = getComputedStyle(document.body);
  return list.map((name) => style.getPropertyValue(name).trim().toLowerCase());
}, names);

test('every theme and accent sets the colours of its table', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await page.locator('#settingsBtn').click();
    const names = { default: 'Default', forest: 'Evergreen', dusk: 'Dusk', ocean: 'Deep sea', ember: 'Ember', indigo: 'Indigo', sakura: 'Cherry blossom', lagoon: 'Lagoon' };
    for (const [theme, values] of Object.entries(themes)) {
      await page.locator('#themeSelect').getByRole('button', { name: names[theme], exact: true }).click();
      assert.deepEqual(await tokenValues(page, tokens), values, theme);
    }
    for (const [accent, values] of Object.entries(accents)) {
      await page.getByRole('button', { name: accent[0].toUpperCase() + accent.slice(1), exact: true }).click();
      assert.deepEqual(await tokenValues(page, ['--accent', '--button', '--dock-accent']), values, accent);
    }
  });
});

// Serious and critical findings of the accessibility engine on what is shown now.
async function findings(page) {
  // Colours are judged once surfaces have finished arriving, not halfway through a fade.
  await page.waitForFunction(() => document.getAnimations()
    .every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity));
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.addScriptTag({ content: axeSource });
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
  });
}

// The screens a person meets, each reached as they would reach it.
const screens = [
  ['home', async (page) => page.locator('#hubNav').getByRole('button', { name: 'Home', exact: true }).click()],
  ['desk', async (page) => {
    await page.getByRole('button', { name: /Harbour Night/ }).first().click();
    await skipTour(page);
    await page.getByRole('button', { name: 'Draw & animate' }).click();
    await skipTour(page);
  }],
  ['writing', async (page) => {
    await page.getByRole('button', { name: 'Story writing' }).click();
    await skipTour(page);
  }],
  ['map', async (page) => {
    await page.locator('#editorMode').getByRole('button', { name: 'Advanced' }).click();
    await skipTour(page);
    await page.getByRole('button', { name: 'Story map' }).click();
  }],
  ['reading', async (page) => {
    await page.getByRole('button', { name: 'Play story' }).click();
    await page.locator('#dialogBody').getByText('Lanterns sway over the water.').waitFor();
  }],
  ['project menu', async (page) => {
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Project menu' }).click();
  }],
  ['tour step', async (page) => {
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Editor tutorial' }).click();
    await page.locator('.tour-card').waitFor();
  }],
  ['motion player', async (page) => {
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Return to home' }).click();
    await page.locator('#hubNav').getByRole('button', { name: 'Create', exact: true }).click();
    await page.getByRole('button', { name: /Frame-by-frame animation/ }).click();
    await page.getByRole('button', { name: 'First Light' }).click();
    await page.locator('.motion-page .motion-canvas').waitFor();
  }],
  ['settings', async (page) => {
    await page.keyboard.press('Escape');
    await page.locator('#settingsBtn').click();
  }],
  ['explore', async (page) => page.locator('#hubNav').getByRole('button', { name: 'Explore', exact: true }).click()],
  ['profile', async (page) => page.locator('#hubNav').getByRole('button', { name: 'Profile', exact: true }).click()],
];

for (const theme of Object.keys(themes)) {
  test(`no serious accessibility finding on any screen in the ${theme} theme`, async (t) => {
    await withStudio(t, { tours: true, local: { 'ovalune.prefs': JSON.stringify({ theme }) } }, async ({ page }) => {
      await started(page);
      assert.deepEqual(await findings(page), [], `${theme}: welcome`);
      await enterHome(page);
      await importWork(page, story);
      await page.getByRole('button', { name: 'Return to home' }).click();
      const found = {};
      for (const [name, reach] of screens) {
        await reach(page);
        const list = await findings(page);
        if (list.length) found[name] = list;
      }
      assert.deepEqual(found, {}, theme);
    });
  });
}

test('the main screens at five widths in two themes, kept as pictures', async (t) => {
  mkdirSync(shots, { recursive: true });
  for (const theme of ['default', 'ember']) {
    await withStudio(t, { tours: true, local: { 'ovalune.prefs': JSON.stringify({ theme }) } }, async ({ page }) => {
      await started(page);
      await enterHome(page);
      await importWork(page, story);
      await page.getByRole('button', { name: 'Return to home' }).click();
      for (const [name, reach] of screens.filter(([n]) => n !== 'project menu' && n !== 'tour step')) {
        await reach(page);
        for (const width of [1600, 1280, 1000, 800, 390]) {
          await page.setViewportSize({ width, height: width > 800 ? 900 : 844 });
          // Nothing of a screen may stick out sideways at any width.
          const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
          assert.ok(overflow <= 0, `${theme} ${name} at ${width} px is ${overflow} px too wide`);
          await page.screenshot({ path: join(shots, `${theme}-${name.replace(' ', '-')}-${width}.png`) });
        }
        await page.setViewportSize({ width: 1280, height: 900 });
      }
    });
  }
});
