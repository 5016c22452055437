// Narration: a story read aloud scene by scene in device voices (the cast in
// their own), stopping whenever the reader leaves; cloud narration through the
// service stand-in, where moving on aborts a pending request; the play clip
// when the browser refuses autoplay; and the seven samples, which play without
// a single request, from the narrator picker and the cast editor.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, routeTo } from '../service/service.mjs';
import {
  withStudio, started, enterHome, openWork, importWork, skipTour, readLocalJSON, setHidden, seedDevice, signedInStorage,
  readyProfile,
} from './helper.mjs';

const origin = 'https://studiotest.supabase.co';
let service;
before(async () => { service = await startService(); });
after(async () => { await service?.stop(); });

// Chromium here has no speech voices: a stand-in with three, which records
// each utterance and ends it 20 ms later unless window.holdSpeech is set.
function speechStandIn(page) {
  return page.addInitScript(() => {
    const voices = [
      { voiceURI: 'urn:amy', name: 'Amy', lang: 'en-US', localService: true, default: true },
      { voiceURI: 'urn:ben', name: 'Ben', lang: 'en-US', localService: true, default: false },
      { voiceURI: 'urn:cleo', name: 'Cleo Online (Natural)', lang: 'en-GB', localService: false, default: false },
    ];
    window.spoken = [];
    window.cancels = 0;
    let speaking = null;
    window.SpeechSynthesisUtterance = class {
      constructor(text) {
        Object.assign(this, { text, voice: null, lang: '', rate: 1, pitch: 1 });
      }
    };
    const synth = new EventTarget();
    synth.getVoices = () => voices;
    synth.speak = (u) => {
      window.spoken.push({ text: u.text, voice: u.voice?.name ?? null, rate: u.rate, pitch: u.pitch });
      speaking = u;
      if (window.holdSpeech) return;
      setTimeout(() => {
        if (speaking !== u) return;
        speaking = null;
        u.onend?.();
      }, 20);
    };
    synth.cancel = () => {
      window.cancels += 1;
      const u = speaking;
      speaking = null;
      u?.onerror?.({ error: 'interrupted' });
    };
    Object.defineProperty(window, 'speechSynthesis', { configurable: true, value: synth });
  });
}

// Records every media element asked to play; while window.refuseAutoplay is
// set, a script's play() is refused as a browser refuses autoplay.
function playRecorder(page) {
  return page.addInitScript(() => {
    window.played = [];
    window.playedSources = [];
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () {
      window.played.push(this);
      window.playedSources.push(this.src);
      if (window.refuseAutoplay) return Promise.reject(new DOMException('A tap is needed first.', 'NotAllowedError'));
      return play.call(this);
    };
  });
}

const scene = (id, name, dialogue, extra = {}) => ({
  id, name, dialogue, ending: false, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[]], ...extra,
});

const nightTrain = {
  format: 'ovalune',
  version: 1,
  mode: 'story',
  title: 'Night Train',
  characters: [
    { id: 'mei', name: 'Mei', voice: 'eleven/sarah', portrait: '' },
    { id: 'ori', name: 'Ori', voice: 'eleven/lily', portrait: '' },
  ],
  scenes: [
    scene('a', 'Platform', 'The last train is late, [name]. Rain taps the roof.', {
      lines: [{ speaker: 'mei', text: 'Shall we wait?' }, { text: '  ' }],
      choices: [{ text: 'Wait', to: 'b' }],
    }),
    scene('b', 'Carriage', 'The doors close.', {
      ending: true,
      lines: [{ speaker: 'ori', text: 'Welcome aboard, [name]!' }, { text: 'The lights dim.' }],
    }),
  ],
};

const reader = (page) => page.locator('#modal.reading-page');
const readAloud = (page) => reader(page).getByRole('button', { name: 'Read aloud' });
const spoken = (page) => page.evaluate(() => window.spoken);
const until = async (page, check, arg) => page.waitForFunction(check, arg, { timeout: 10_000 });

// Polls a condition on the test's side.
async function settled(check, what) {
  for (let tries = 0; tries < 100; tries++) {
    if (check()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out: ${what}`);
}

test('read aloud on the device: scene by scene, the cast in their own voices, stopped on leaving', async (t) => {
  const local = {
    'ovalune.prefs': JSON.stringify({ narrator: 'auto' }),
    'ovalune.reading-name.device': JSON.stringify('Ada'),
  };
  await withStudio(t, { local, beforeLoad: speechStandIn }, async ({ page, requests }) => {
    await openWork(page, nightTrain);
    await page.locator('#playStory').click();
    await reader(page).locator('.reader-heading h1', { hasText: 'Platform' }).waitFor();
    assert.equal(await readAloud(page).getAttribute('aria-pressed'), 'false');
    assert.equal(await reader(page).getByText('Read aloud sends this scene to ElevenLabs.').isVisible(), false, 'no cloud note for a device narrator');

    await readAloud(page).click();
    assert.equal((await readLocalJSON(page, 'ovalune.prefs')).readAloud, true);
    assert.equal(await readAloud(page).getAttribute('aria-pressed'), 'true');
    await reader(page).getByRole('button', { name: 'Read again' }).waitFor();
    await until(page, () => window.spoken.length === 4);
    // The narrator reads in the Automatic style with the device's default; Mei,
    // voiced by Sarah, in the Lark style, which takes the second English voice.
    const automatic = { voice: null, rate: 1, pitch: 1 };
    const lark = { voice: 'Ben', rate: 1.03, pitch: 1.08 };
    assert.deepEqual(await spoken(page), [
      { text: 'The last train is late, Ada.', ...automatic },
      { text: 'Rain taps the roof.', ...automatic },
      { text: 'Mei.', ...lark },
      { text: 'Shall we wait?', ...lark },
    ]);

    // The next scene reads by itself; Ori, voiced by Lily, in the Mira style.
    await reader(page).getByRole('button', { name: 'Wait' }).click();
    await reader(page).locator('.reader-heading h1', { hasText: 'Carriage' }).waitFor();
    await until(page, () => window.spoken.length === 8);
    const mira = { voice: 'Amy', rate: 0.89, pitch: 1.02 };
    assert.deepEqual((await spoken(page)).slice(4), [
      { text: 'The doors close.', ...automatic },
      { text: 'Ori.', ...mira },
      { text: 'Welcome aboard, Ada!', ...mira },
      { text: 'The lights dim.', ...automatic },
    ]);

    // Each way of leaving stops the voice at once, and nothing more is said.
    const stopsWhen = async (what, leave) => {
      await page.evaluate(() => { window.holdSpeech = true; });
      const said = (await spoken(page)).length;
      await reader(page).getByRole('button', { name: 'Read again' }).click();
      await until(page, (n) => window.spoken.length === n + 1, said);
      const cancels = await page.evaluate(() => window.cancels);
      await leave();
      await until(page, (n) => window.cancels === n + 1, cancels);
      await page.evaluate(() => { window.holdSpeech = false; });
      await page.waitForTimeout(100);
      assert.equal((await spoken(page)).length, said + 1, `${what}: nothing said after stopping`);
    };
    await stopsWhen('the storyboard', () => reader(page).getByRole('button', { name: 'Storyboard' }).click());
    await page.getByRole('button', { name: 'Return to scene' }).click();
    await until(page, () => window.spoken.length === 13, null);
    await stopsWhen('closing the page', () => reader(page).getByRole('button', { name: 'Close' }).click());
    await page.locator('#playScene').evaluate((b) => b.click());
    await reader(page).waitFor();
    await page.waitForTimeout(150);
    await stopsWhen('a hidden page', () => setHidden(page, true));
    await reader(page).waitFor({ state: 'hidden' });
    await setHidden(page, false);

    // Turning it off stops and keeps it off for the next scene.
    await page.locator('#playStory').click();
    await reader(page).waitFor();
    await page.evaluate(() => { window.holdSpeech = true; });
    await reader(page).getByRole('button', { name: 'Read again' }).click();
    const cancels = await page.evaluate(() => window.cancels);
    await readAloud(page).click();
    assert.equal(await page.evaluate(() => window.cancels), cancels + 1);
    assert.equal((await readLocalJSON(page, 'ovalune.prefs')).readAloud, false);
    assert.equal(await reader(page).getByRole('button', { name: 'Read again' }).isVisible(), false);
    assert.deepEqual(requests, [], 'device narration makes no request');
  });
});

test('inside a host, reading waits for its voice list, then the host reads every passage at once', async (t) => {
  const host = (page) => page.addInitScript(() => {
    window.hostCalls = [];
    window.OvaluneNative = {
      requestVoices: () => window.hostCalls.push(['requestVoices']),
      readPassages: (...args) => window.hostCalls.push(['readPassages', ...args]),
      stopReading: () => window.hostCalls.push(['stopReading']),
    };
  });
  const local = { 'ovalune.prefs': JSON.stringify({ narrator: 'mira', readAloud: true }), 'ovalune.reading-name.device': JSON.stringify('Ada') };
  await withStudio(t, { local, beforeLoad: host }, async ({ page }) => {
    await openWork(page, nightTrain);
    await page.locator('#playStory').click();
    await reader(page).locator('.reader-heading h1', { hasText: 'Platform' }).waitFor();
    assert.deepEqual(await page.evaluate(() => window.hostCalls), [['requestVoices']]);
    await page.evaluate(() => window.ovaluneVoiceCatalog([
      { id: 'h-hana', name: 'Hana', lang: 'en-US', local: true, primary: true, quality: 300 },
      { id: 'h-hugo', name: 'Hugo', lang: 'en-US', local: true, primary: false, quality: 300 },
      { id: 'h-web', name: 'Web', lang: 'en-US', local: false, primary: false, quality: 400 },
    ]));
    const [[, passages, ...own]] = await page.evaluate(() => window.hostCalls.slice(1));
    // The reader's Mira style takes the best voice; Mei, voiced by Sarah, reads in Lark's, the second.
    assert.deepEqual(own, ['h-hana', 0.89, 1.02]);
    assert.deepEqual(JSON.parse(passages), [
      'The last train is late, Ada.',
      'Rain taps the roof.',
      { text: 'Mei.', voice: 'h-hugo', pitch: 1.08, rate: 1.03 },
      { text: 'Shall we wait?', voice: 'h-hugo', pitch: 1.08, rate: 1.03 },
    ]);
    await reader(page).getByRole('button', { name: 'Close' }).click();
    assert.deepEqual((await page.evaluate(() => window.hostCalls)).slice(2), [['stopReading']]);
  });
});

test('a scene with only blank text cannot be read aloud', async (t) => {
  const blank = { ...nightTrain, scenes: [scene('a', 'Silence', '   ', { lines: [{ text: '\n' }], ending: true })] };
  await withStudio(t, { local: { 'ovalune.prefs': JSON.stringify({ narrator: 'auto', readAloud: true }) }, beforeLoad: speechStandIn }, async ({ page }) => {
    await openWork(page, blank);
    await page.locator('#playStory').click();
    await reader(page).waitFor();
    assert.equal(await readAloud(page).isDisabled(), true);
    assert.equal(await reader(page).getByRole('button', { name: 'Read again' }).isVisible(), false);
    assert.deepEqual(await spoken(page), []);
  });
});

// A signed-in reader with the story in their library and Read aloud on.
async function signedIn(email, prefs) {
  const answer = await service.signIn(email);
  const owner = `${origin}|${answer.user.id}`;
  const work = { owner, id: '4d1c2b3a-0000-4000-8000-00000000000a', updated: 1, published: false, data: nightTrain };
  return {
    local: {
      ...signedInStorage(origin, service.key, answer),
      'ovalune.prefs': JSON.stringify(prefs),
      ['ovalune.reading-name.' + owner]: JSON.stringify('Ada'),
    },
    seed: seedDevice({ works: [work], profiles: { [owner]: readyProfile('Ada', 'ada_reads') } }),
  };
}

async function playFromHome(page) {
  await started(page);
  await page.getByRole('button', { name: /Night Train/ }).first().click();
  await page.locator('body:not(.hub-mode)').waitFor();
  await page.locator('#playStory').click();
  await reader(page).locator('.reader-heading h1', { hasText: 'Platform' }).waitFor();
}

test('cloud narration: moving on aborts the pending request and nothing of it plays; each voice its own request', async (t) => {
  const { local, seed } = await signedIn('cloud.reader@example.test', { narrator: 'eleven/george', readAloud: true });
  const asked = [];
  const failed = [];
  let releaseFirst;
  const firstHeld = new Promise((resolve) => { releaseFirst = resolve; });
  const beforeLoad = async (page) => {
    await routeTo(page.context(), service, origin);
    await seed(page);
    await playRecorder(page);
    // The first speech request waits until the reader has moved on.
    await page.route(`${origin}/functions/v1/studio-media`, async (route) => {
      const order = route.request().postDataJSON();
      asked.push(order);
      if (asked.length === 1) await firstHeld;
      await route.fallback().catch(() => {});
    });
    page.on('requestfailed', (request) => {
      if (request.url().endsWith('/studio-media')) failed.push(request.postDataJSON());
    });
  };
  await withStudio(t, { local, beforeLoad }, async ({ page }) => {
    await playFromHome(page);
    await reader(page).getByText('Read aloud sends this scene to ElevenLabs.').waitFor();
    await reader(page).getByRole('status').filter({ hasText: 'Preparing George’s narration…' }).waitFor();
    await settled(() => asked.length === 1, 'the first request');
    assert.deepEqual(asked, [{ action: 'speech', voice: 'eleven/george', text: 'The last train is late, Ada. Rain taps the roof.' }]);

    await reader(page).getByRole('button', { name: 'Wait' }).click();
    await reader(page).locator('.reader-heading h1', { hasText: 'Carriage' }).waitFor();
    releaseFirst();
    // Scene 2: the narrator, Ori in Lily's voice, then the narrator again, each clip after the last.
    const status = reader(page).getByRole('status');
    await status.filter({ hasText: 'Preparing Lily’s narration…' }).waitFor();
    await page.waitForFunction(() => window.played.length === 3
      && document.querySelector('#modal .read-status').textContent === '', null, { timeout: 15_000 });
    assert.deepEqual(asked.slice(1), [
      { action: 'speech', voice: 'eleven/george', text: 'The doors close.' },
      { action: 'speech', voice: 'eleven/lily', text: 'Ori. Welcome aboard, Ada!' },
      { action: 'speech', voice: 'eleven/george', text: 'The lights dim.' },
    ]);
    assert.deepEqual(failed, [asked[0]], 'the first request was aborted');
    // Three clips played, every one from an answer of scene 2, each released after it ended.
    const clips = await page.evaluate(() => window.played.map((a) => [window.playedSources[window.played.indexOf(a)].slice(0, 5), a.getAttribute('src')]));
    assert.deepEqual(clips, [['blob:', null], ['blob:', null], ['blob:', null]], 'three clips, each released after it ended');
  });
});

test('autoplay refused: the status offers the clip, and playing it goes on with the scene', async (t) => {
  const { local, seed } = await signedIn('tap.reader@example.test', { narrator: 'eleven/sarah', readAloud: true });
  const beforeLoad = async (page) => {
    await routeTo(page.context(), service, origin);
    await seed(page);
    await playRecorder(page);
    await page.addInitScript(() => { window.refuseAutoplay = true; });
  };
  await withStudio(t, { local, beforeLoad }, async ({ page }) => {
    const served = service.media.requests.length;
    await playFromHome(page);
    const status = reader(page).getByRole('status');
    await status.filter({ hasText: 'Tap play to start the narration.' }).waitFor();
    const clip = status.locator('audio[aria-label="Play scene narration"]');
    assert.equal(await clip.evaluate((a) => a.controls), true);
    // Scene 1 is one batch: the narrator and Mei both speak as Sarah.
    await page.evaluate(() => { window.refuseAutoplay = false; });
    await clip.evaluate((a) => a.play());
    await page.waitForFunction(() => document.querySelector('#modal .read-status').textContent === '', null, { timeout: 10_000 });
    assert.equal(await status.locator('audio').count(), 0, 'the clip goes once it has played');
    assert.equal(service.media.requests.length - served, 1);
  });
});

const samples = [
  ['George', 'Warm storyteller', 3.5], ['Sarah', 'Calm and reassuring', 2.6], ['Roger', 'Relaxed and resonant', 3.9],
  ['Laura', 'Lively and expressive', 2.1], ['River', 'Relaxed and clear', 3.6], ['Charlie', 'Deep and energetic', 2.6],
  ['Lily', 'Velvety and theatrical', 3.2],
];

test('the picker: every sample plays offline and decodes to its length; choices, device voices and a lost one', async (t) => {
  const local = { 'ovalune.prefs': JSON.stringify({ narrator: 'device/urn:gone', readAloud: true }) };
  const beforeLoad = async (page) => {
    await speechStandIn(page);
    await playRecorder(page);
  };
  await withStudio(t, { local, beforeLoad }, async ({ page, requests }) => {
    await started(page);
    await enterHome(page);
    await page.locator('#settingsBtn').click();
    const picker = page.locator('.narrator-picker');
    await picker.getByRole('heading', { name: 'Narrator voice' }).waitFor();
    const status = picker.getByRole('status');
    assert.equal(await status.textContent(), 'Saved voice unavailable. Using the device default.');

    await picker.getByText('Device voices', { exact: true }).click();
    const cards = await picker.locator('.device-voices .voice-card').evaluateAll((all) => all.map((b) => b.textContent));
    assert.deepEqual(cards, [
      'AutomaticDevice voice', 'LarkBright & lively', 'RowanWarm & measured', 'MiraSoft & unhurried',
      'Amyen-US · On device', 'Benen-US · On device', 'Cleo Online (Natural)en-GB · Online',
    ]);
    await picker.getByRole('button', { name: /^Ben\b/ }).click();
    assert.equal(await status.textContent(), 'Selected voice: Ben');
    assert.equal((await readLocalJSON(page, 'ovalune.prefs')).narrator, 'device/urn:ben');
    await picker.getByRole('button', { name: 'Hear sample' }).click();
    await until(page, () => window.spoken.some((s) => s.voice === 'Ben'
      && s.text === 'The last train glides into the station. A paper lantern rises into the morning sky.'));

    // Each cloud card plays its own sample, switching voices turns Read aloud off.
    for (const [i, [name, detail]] of samples.entries()) {
      const card = picker.getByRole('button', { name: new RegExp(`^${name}\\b`) });
      assert.equal(await card.textContent(), name + detail);
      await card.click();
      await status.filter({ hasText: `Playing ${name}` }).waitFor();
      await until(page, (n) => window.played.length === n && !window.played[n - 1].paused && window.played[n - 1].currentTime > 0, i + 1);
      if (i === 0) assert.equal((await readLocalJSON(page, 'ovalune.prefs')).readAloud, false);
      assert.equal(await card.getAttribute('aria-pressed'), 'true');
    }
    await status.filter({ hasText: 'Selected voice: Lily' }).waitFor({ timeout: 10_000 });
    assert.equal((await readLocalJSON(page, 'ovalune.prefs')).narrator, 'eleven/lily');

    const decoded = await page.evaluate(async () => Promise.all(window.played.map(async (a) => {
      const url = window.playedSources[window.played.indexOf(a)];
      const bytes = Uint8Array.from(atob(url.slice(url.indexOf(',') + 1)), (c) => c.charCodeAt(0));
      const audio = await new OfflineAudioContext(1, 1, 44100).decodeAudioData(bytes.buffer);
      return { type: url.slice(0, url.indexOf(';')), seconds: audio.duration, channels: audio.numberOfChannels, rate: audio.sampleRate };
    })));
    for (const [i, [name, , seconds]] of samples.entries()) {
      const got = decoded[i];
      assert.equal(got.type, 'data:audio/mpeg', name);
      assert.ok(Math.abs(got.seconds - seconds) < 0.15, `${name}: ${got.seconds} s, not about ${seconds} s`);
    }
    assert.equal(new Set(decoded.map((d) => d.seconds)).size > 4, true, 'samples of their own lengths');
    assert.deepEqual(requests, [], 'the samples come from the page itself');
  });
});

test('the cast editor: a voice plays its sample, and Test line speaks or, signed out with a cloud narrator, plays the sample', async (t) => {
  const doc = { ...nightTrain, characters: [], scenes: [scene('a', 'Platform', 'The last train is late, [name]. Rain taps the roof.', { ending: true })] };
  for (const [narrator, note] of [
    ['rowan', 'Tap a voice to hear its sample. Test line uses a matching voice style on your device.'],
    ['eleven/george', 'Tap a voice to hear a sample. When signed in, Test line sends this line to ElevenLabs.'],
  ]) {
    const beforeLoad = async (page) => {
      await speechStandIn(page);
      await playRecorder(page);
    };
    await withStudio(t, { local: { 'ovalune.prefs': JSON.stringify({ narrator }) }, beforeLoad }, async ({ page, requests }) => {
      await started(page);
      await enterHome(page);
      await importWork(page, doc);
      await page.getByRole('button', { name: 'Story writing' }).click();
      await page.locator('#writingPanel').waitFor();
      await skipTour(page);
      await page.getByRole('button', { name: 'Speaker for line 1: Narration' }).click();
      await page.getByRole('dialog').getByRole('button', { name: 'New character' }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByText(note).waitFor();
      const status = dialog.locator('.voice-group').getByRole('status');
      await dialog.getByRole('button', { name: 'Laura' }).click();
      await status.filter({ hasText: 'Playing Laura' }).waitFor();
      await dialog.getByRole('button', { name: 'Test line' }).click();
      if (narrator === 'rowan') {
        // Laura maps to the Lark style on the device: the line, with the reader's name.
        await until(page, () => window.spoken.length === 1);
        assert.deepEqual(await spoken(page), [
          { text: 'The last train is late, Reader. Rain taps the roof.', voice: 'Ben', rate: 1.03, pitch: 1.08 },
        ]);
      } else {
        await status.filter({ hasText: 'Playing a sample. Sign in to hear your own line.' }).waitFor();
        assert.equal(await page.evaluate(() => window.played.length), 2);
        assert.deepEqual(await spoken(page), []);
        await status.filter({ hasText: 'Selected voice: Laura' }).waitFor({ timeout: 10_000 });
      }
      assert.deepEqual(requests, []);
    });
  }
});
