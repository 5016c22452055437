// The starter works as the page builds them: structure, fixed ids, the printed
// pictures and portraits, the start-up soundtrack and the Welcome picture.
// The page exposes no modules, so the starter modules themselves are bundled
// here (with the page's loaders) and added to a page opened from the build.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { withStudio, started, picturePixels } from './helper.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const music = readFileSync(join(root, 'studio', 'media', 'lantern-waltz.mp3'));

let modules;
before(async () => {
  const result = await build({
    stdin: {
      contents: `
        export * from './studio/src/starters/index.js';
        export { prepareStarters, loadStarterSoundtrack } from './studio/src/starters/startup.js';
        export { valid, copyDocument } from './studio/src/document/project.js';
        export { publicStoryKeys } from './studio/src/story/keys.js';
        export { images } from './studio/src/desk/pictures.js';`,
      resolveDir: root,
      sourcefile: 'starters-under-test.js',
    },
    bundle: true,
    format: 'iife',
    globalName: 'starterModules',
    target: 'es2022',
    write: false,
    logLevel: 'silent',
    loader: { '.jpg': 'dataurl', '.png': 'dataurl', '.webp': 'dataurl', '.mp3': 'dataurl', '.txt': 'text', '.sql': 'text' },
  });
  modules = result.outputFiles[0].text;
});

async function withModules(t, options, body) {
  await withStudio(t, options, async (studio) => {
    await started(studio.page);
    await studio.page.addScriptTag({ content: modules });
    await body(studio);
  });
}

const pixels = picturePixels;

const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
// The sky's vertical gradient runs from y = 0 to y = 310.
const skyAt = (top, bottom, y) => rgb(top).map((v, i) => Math.round(v + (rgb(bottom)[i] - v) * (y / 310)));
function near(actual, colour, tolerance, what) {
  const expected = typeof colour === 'string' ? rgb(colour) : colour;
  const off = Math.max(...actual.map((v, i) => Math.abs(v - expected[i])));
  assert.ok(off <= tolerance, `${what}: got rgb(${actual}), expected rgb(${expected})`);
}

const shape = () => {
  const { starters, valid, publicStoryKeys } = window.starterModules;
  return Object.fromEntries(Object.entries(starters).map(([name, p]) => [name, {
    valid: valid(p),
    title: p.title,
    mode: p.mode,
    videoFormat: p.videoFormat ?? null,
    key: publicStoryKeys.get(p) ?? null,
    ids: p.scenes.map((s) => s.id),
    endings: p.scenes.filter((s) => s.ending).map((s) => s.id),
    frames: p.scenes.map((s) => `${s.frames.length}@${s.fps}`),
  }]));
};

test('the four starters are valid works with fixed scenes, endings and story keys', async (t) => {
  await withModules(t, {}, async ({ page }) => {
    const works = await page.evaluate(shape);
    const train = Array.from({ length: 9 }, (_, i) => `last-train-${i + 1}`);
    assert.deepEqual(works, {
      starterStory: {
        valid: true, title: 'After the Last Train', mode: 'story', videoFormat: null, key: null,
        ids: train, endings: train.slice(6), frames: Array(9).fill('6@4'),
      },
      rooftopStory: {
        valid: true, title: 'The Rooftop Frequency', mode: 'story', videoFormat: null, key: 'starter/rooftop',
        ids: ['radio-0', 'radio-1', 'radio-2', 'radio-3', 'radio-4', 'radio-5'],
        endings: ['radio-3', 'radio-4', 'radio-5'], frames: Array(6).fill('1@4'),
      },
      atlasStory: {
        valid: true, title: 'The Atlas at Low Tide', mode: 'story', videoFormat: null, key: 'starter/atlas',
        ids: ['tide-0', 'tide-1', 'tide-2', 'tide-3', 'tide-4', 'tide-5'],
        endings: ['tide-3', 'tide-4', 'tide-5'], frames: Array(6).fill('1@4'),
      },
      starterAnimation: {
        valid: true, title: 'First Light', mode: 'animation', videoFormat: 'series', key: 'starter/first-light',
        ids: ['first-light-0', 'first-light-1'], endings: [], frames: ['128@8', '80@8'],
      },
    });

    // The shelf stories open on the evening print and end on the dawn print; the
    // rooftop cast carries portraits, and only its [name] lines address the reader.
    const shelves = await page.evaluate(() => {
      const { rooftopStory, atlasStory } = window.starterModules.starters;
      const prints = (p) => p.scenes.map((s) => s.bg);
      return {
        rooftop: prints(rooftopStory), atlas: prints(atlasStory),
        portraits: rooftopStory.characters.map((c) => [c.id, c.voice, c.portrait.slice(0, 22)]),
        named: rooftopStory.scenes.flatMap((s) => (s.lines ?? []).filter((l) => l.text.includes('[name]')).map(() => s.id)),
        atlasLines: atlasStory.scenes.some((s) => 'lines' in s),
      };
    });
    for (const bgs of [shelves.rooftop, shelves.atlas]) {
      assert.ok(bgs.every((bg) => bg.startsWith('data:image/jpeg;base64,')));
      assert.equal(new Set(bgs.slice(0, 3)).size, 1);
      assert.equal(new Set(bgs.slice(3)).size, 1);
      assert.notEqual(bgs[0], bgs[3]);
    }
    assert.notEqual(shelves.rooftop[0], shelves.atlas[0]);
    assert.deepEqual(shelves.portraits, [
      ['juno', 'eleven/laura', 'data:image/png;base64,'], ['kit', 'eleven/river', 'data:image/png;base64,'],
    ]);
    assert.deepEqual(shelves.named, ['radio-0', 'radio-3']);
    assert.equal(shelves.atlasLines, false);
  });
});

test('two page loads build the same starters with the same scene ids', async (t) => {
  await withModules(t, {}, async ({ page }) => {
    const snapshot = () => page.evaluate(() => {
      const { starters } = window.starterModules;
      return Object.values(starters).map((p) => [p.scenes.map((s) => s.id), JSON.stringify(p)]);
    });
    const first = await snapshot();
    await page.reload();
    await started(page);
    await page.addScriptTag({ content: modules });
    const second = await snapshot();
    assert.deepEqual(second.map(([ids]) => ids), first.map(([ids]) => ids));
    // Every stroke, passage and painted print comes out the same, not just the ids.
    second.forEach(([, json], i) => assert.ok(json === first[i][1], `starter ${i} differs between loads`));
  });
});

test('the prints place the sun by kind and time of day', async (t) => {
  await withModules(t, {}, async ({ page }) => {
    const cases = [
      { kind: 'radio', dawn: false, sky: ['#303f71', '#f6b081'], sun: '#ffe0a5', at: [650, 100], r: 70 },
      { kind: 'radio', dawn: true, sky: ['#ac676a', '#f6b081'], sun: '#ffe0a5', at: [650, 158], r: 70 },
      { kind: 'tide', dawn: false, sky: ['#1e435b', '#80b7b1'], sun: '#f8e4bc', at: [310, 100], r: 42 },
      { kind: 'tide', dawn: true, sky: ['#80c5c2', '#f5dfad'], sun: '#f8e4bc', at: [310, 158], r: 42 },
    ];
    for (const { kind, dawn, sky: [top, bottom], sun, at: [x, y], r } of cases) {
      const what = `${kind}${dawn ? ' at dawn' : ''}`;
      const url = await page.evaluate(([k, d]) => window.starterModules.starterPrint(k, d), [kind, dawn]);
      assert.match(url, /^data:image\/jpeg;base64,/);
      const { size, colors: [corner, centre, inside, outside] } = await pixels(page, url, [
        [100, 0], [x, y], [x, y - r + 6], [x, y - r - 6],
      ]);
      assert.deepEqual(size, [960, 420], what);
      near(corner, top, 8, `${what} sky`);
      near(centre, sun, 12, `${what} sun centre`);
      near(inside, sun, 12, `${what} sun top`);
      // Just above the disc the sky shows again, so the sun sits where it should.
      const sky = skyAt(top, bottom, y - r - 6);
      near(outside, sky, 8, `${what} sky above the sun`);
      assert.ok(rgb(sun).some((v, i) => Math.abs(v - sky[i]) > 30), `${what}: sky and sun tell apart`);
    }
  });
});

test('the portraits are 128 × 128 faces on their own background', async (t) => {
  await withModules(t, {}, async ({ page }) => {
    for (const [second, background, hair] of [[false, '#f0b1a1', '#242d44'], [true, '#96c2bc', '#443746']]) {
      const url = await page.evaluate((s) => window.starterModules.radioPortrait(s), second);
      assert.match(url, /^data:image\/png;base64,/);
      const { size, colors: [corner, white, pupil, top] } = await pixels(page, url, [[0, 0], [48, 67], [53, 68], [64, 34]]);
      assert.deepEqual(size, [128, 128]);
      near(corner, background, 0, 'background');
      near(white, '#fff4da', 2, 'eye white');
      near(pupil, '#313442', 2, 'pupil');
      near(top, hair, 2, 'hair');
    }
  });
});

test('start-up gives the first episode the Lantern Waltz and shows the desk picture', async (t) => {
  await withModules(t, {}, async ({ page, requests }) => {
    // The page's own start-up raised no notice and Welcome shows the painted desk.
    assert.equal(await page.locator('#toast').textContent(), '');
    const art = page.locator('.signin-art img');
    await art.waitFor({ state: 'visible' });
    assert.deepEqual(await art.evaluate((img) => [img.complete, img.naturalWidth, img.naturalHeight]), [true, 1200, 800]);

    const result = await page.evaluate(async () => {
      const { starters, prepareStarters, loadStarterSoundtrack, images, valid } = window.starterModules;
      await prepareStarters();
      await loadStarterSoundtrack();
      const [first, second] = starters.starterAnimation.scenes;
      const sample = images.get('sample');
      return {
        track: first.soundtrack && { ...first.soundtrack, src: undefined },
        src: first.soundtrack?.src,
        secondHasTrack: 'soundtrack' in second,
        valid: valid(starters.starterAnimation),
        sample: sample && [sample.naturalWidth, sample.naturalHeight],
        prints: starters.rooftopStory.scenes.every((s) => images.has(s.bg)),
      };
    });
    assert.deepEqual(result.track, { name: 'Lantern Waltz', volume: 0.65, src: undefined });
    assert.match(result.src, /^data:audio\/mpeg;base64,/);
    assert.ok(Buffer.from(result.src.split(',')[1], 'base64').equals(music), 'the soundtrack is the embedded music');
    assert.equal(result.secondHasTrack, false);
    assert.equal(result.valid, true);
    assert.deepEqual(result.sample, [1280, 720]);
    assert.equal(result.prints, true);
    assert.equal(await page.locator('#toast').textContent(), '');
    // The embedded media are inlined: nothing was fetched.
    assert.deepEqual(requests, []);
  });
});

async function assertToast(page, text) {
  const toast = page.locator('#toast');
  await toast.waitFor({ state: 'visible' });
  assert.equal(await toast.textContent(), text);
}

test('music that cannot be read costs only the soundtrack, with a notice', async (t) => {
  const options = {
    beforeLoad: (page) => page.addInitScript(() => {
      FileReader.prototype.readAsDataURL = function fail() {
        setTimeout(() => this.onerror?.(new ProgressEvent('error')), 0);
      };
    }),
  };
  await withStudio(t, options, async ({ page }) => {
    await started(page);
    await assertToast(page, 'The starter soundtrack could not load.');
    // Start-up went on to its first screen.
    assert.equal(await page.getAttribute('body', 'data-screen'), 'welcome');
    await page.locator('.signin-art img').waitFor({ state: 'visible' });
  });
});

test('a copy of a shelf story is an ordinary, valid work that carries its pictures', async (t) => {
  await withModules(t, {}, async ({ page }) => {
    const result = await page.evaluate(() => {
      const { starters, copyDocument, valid, publicStoryKeys } = window.starterModules;
      const source = starters.rooftopStory;
      const text = JSON.stringify(copyDocument(source));
      const copy = JSON.parse(text);
      copy.scenes[0].choices[0].text = 'Changed';
      copy.characters[0].name = 'Changed';
      return {
        valid: valid(JSON.parse(text)),
        same: text === JSON.stringify(source),
        key: publicStoryKeys.has(copy),
        untouched: source.scenes[0].choices[0].text === 'Answer on the old microphone'
          && source.characters[0].name === 'Juno',
        pictures: copy.scenes.every((s) => s.bg.startsWith('data:image/jpeg;base64,'))
          && copy.characters.every((c) => c.portrait.startsWith('data:image/png;base64,')),
      };
    });
    assert.deepEqual(result, { valid: true, same: true, key: false, untouched: true, pictures: true });
  });
});
