// Screenshots of the studio's main screens at a desktop and a phone size, for
// looking at what a change did: node scripts/screens.mjs [out-folder]
// (default build/screens). Uses the built page, as the browser tests do.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { openStudio, started, enterHome } from '../tests/browser/helper.mjs';

const out = process.argv[2] ?? join('build', 'screens');
mkdirSync(out, { recursive: true });

const sizes = [['desktop', { width: 1280, height: 800 }], ['phone', { width: 390, height: 844 }]];

for (const [size, viewport] of sizes) {
  const studio = await openStudio({ viewport, reducedMotion: 'reduce' });
  const { page } = studio;
  const shoot = async (name) => {
    await page.waitForTimeout(400);
    await page.screenshot({ path: join(out, `${size}-${name}.png`) });
  };
  const dock = (name) => page.locator(`#hubNav [data-page="${name}"]`).click();
  try {
    await started(page);
    await shoot('welcome');
    await enterHome(page);
    await shoot('home');
    await dock('Create');
    await shoot('create');
    await page.locator('.type-card').first().click();
    await shoot('stories');
    await page.getByRole('button', { name: 'The Last Train' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Make a copy' }).click();
    await page.waitForFunction(() => !document.body.classList.contains('hub-mode'));
    await shoot('editor-writing');
    await page.locator('#studioTab').click();
    await shoot('editor-desk');
    await page.locator('#mapTab').click();
    await shoot('editor-map');
    await page.locator('#exitStudio').click();
    await shoot('home-with-work');
    await page.getByRole('button', { name: 'Play story' }).click();
    await page.locator('#modal.reading-page').waitFor();
    await shoot('reading');
    await page.getByRole('button', { name: 'Storyboard' }).click();
    await page.locator('#modal.storyboard').waitFor();
    await shoot('storyboard');
    await page.keyboard.press('Escape');
    await shoot('home-continue');
  } finally {
    await studio.close();
  }
}
console.log(`screens written to ${out}`);
