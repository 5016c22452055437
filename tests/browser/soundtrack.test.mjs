// The Soundtrack panel of an animation scene and the one page audio element:
// the 8 MB limit to the byte, relabelled types, volume kept on replacing,
// removal, the start time of a cue, an overtaken pick, and a sound that cannot play.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withStudio, started, enterHome, importWork, notice, storedRecord } from './helper.mjs';

const LIMIT = 8 * 1024 * 1024;

// A silent 8 kHz mono 16-bit WAV file of exactly `bytes` bytes.
function wav(bytes) {
  const data = bytes - 44;
  const b = Buffer.alloc(bytes);
  b.write('RIFF', 0);
  b.writeUInt32LE(bytes - 8, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(8000, 24);
  b.writeUInt32LE(16000, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36);
  b.writeUInt32LE(data, 40);
  return b;
}

async function newVideo(page, title) {
  await page.getByRole('button', { name: 'Create', exact: true }).first().click();
  await page.getByRole('button', { name: /Frame-by-frame animation/ }).click();
  await page.getByRole('button', { name: 'New animation' }).click();
  await page.getByRole('textbox', { name: 'Video title' }).fill(title);
  await page.getByRole('button', { name: 'Create animation' }).click();
  await page.locator('#art').waitFor();
}

async function pick(page, name, buffer, mimeType = 'audio/wav') {
  const chooser = page.waitForEvent('filechooser');
  await page.locator('#trackImport').click();
  await (await chooser).setFiles({ name, mimeType, buffer });
}

async function toastSays(page, text) {
  await page.waitForFunction((text) => document.getElementById('toast').textContent === text, text);
  assert.equal((await notice(page)).text, text);
}

test('the panel takes a file of 8 MB, refuses one byte more, keeps the volume on replacing and stores .opus as audio/ogg', async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await newVideo(page, 'Lantern Walk');
    const name = page.locator('#trackName');
    assert.equal(await name.textContent(), 'No track added');
    assert.equal(await page.locator('#trackImport').textContent(), 'Add audio');
    assert.equal(await page.locator('#trackMix').isVisible(), false);

    await pick(page, 'too-big.wav', wav(LIMIT + 1));
    await toastSays(page, 'Choose an MP3, M4A, WAV, AAC, Ogg or WebM audio file up to 8 MB.');
    assert.equal(await name.textContent(), 'No track added');

    await pick(page, 'exact.wav', wav(LIMIT));
    await toastSays(page, 'Audio track added.');
    assert.equal(await name.textContent(), 'exact.wav');
    assert.equal(await page.locator('#trackImport').textContent(), 'Replace audio');
    assert.equal(await page.locator('#trackLevel').textContent(), '80%');
    await storedRecord(page, (d) => d.scenes[0].soundtrack?.name === 'exact.wav' && d.scenes[0].soundtrack.src.startsWith('data:audio/wav;base64,'), 'the 8 MB track');

    await page.locator('#trackVolume').fill('40');
    assert.equal(await page.locator('#trackLevel').textContent(), '40%');
    await pick(page, 'Tune.OPUS', wav(4044), 'application/octet-stream');
    await page.waitForFunction(() => document.getElementById('trackName').textContent === 'Tune.OPUS');
    assert.equal(await page.locator('#trackLevel').textContent(), '40%', 'replacing keeps the volume');
    await storedRecord(page, (d) => d.scenes[0].soundtrack?.src.startsWith('data:audio/ogg;base64,') && d.scenes[0].soundtrack.volume === 0.4, 'the relabelled track');

    await page.locator('#trackRemove').click();
    await page.getByRole('button', { name: 'Remove track' }).click();
    assert.equal(await name.textContent(), 'No track added');
    await storedRecord(page, (d) => !('soundtrack' in d.scenes[0]), 'the removal');
  });
});

test('a cue starts at its frame\'s time, an overtaken pick is dropped, and a sound that cannot play says so', async (t) => {
  const probes = (page) => page.addInitScript(() => {
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function played() {
      window.cued = this.currentTime;
      return play.call(this);
    };
    // The file of 20,044 bytes is read slowly.
    const read = FileReader.prototype.readAsDataURL;
    FileReader.prototype.readAsDataURL = function slowly(blob) {
      if (blob.size === 20_044) setTimeout(() => read.call(this, blob), 1500);
      else read.call(this, blob);
    };
  });
  await withStudio(t, { beforeLoad: probes }, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await newVideo(page, 'Four Frames');
    for (let i = 0; i < 3; i++) await page.getByRole('button', { name: 'Add blank frame' }).click();
    await pick(page, 'short.wav', wav(16_044));
    await toastSays(page, 'Audio track added.');
    // Frame 4 at 4 fps starts 0.75 s in.
    await page.getByRole('button', { name: 'Select frame 04' }).click();
    await page.getByRole('button', { name: 'Preview animation' }).click();
    assert.equal(await page.evaluate(() => window.cued), 0.75);
    await page.getByRole('button', { name: 'Pause animation' }).click();

    await pick(page, 'slow.wav', wav(20_044));
    await pick(page, 'fast.wav', wav(12_044));
    await page.waitForFunction(() => document.getElementById('trackName').textContent === 'fast.wav');
    await page.waitForTimeout(2000);
    assert.equal(await page.locator('#trackName').textContent(), 'fast.wav', 'the older pick came later and was dropped');
    await storedRecord(page, (d) => d.scenes[0].soundtrack?.name === 'fast.wav', 'the newer pick');

    // Data that is no sound at all passes the document check but cannot play.
    const scene = { id: 'n', name: 'Noise', dialogue: '', ending: false, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4, frames: [[], []] };
    scene.soundtrack = { name: 'broken.mp3', volume: 0.5, src: `data:audio/mpeg;base64,${Buffer.alloc(600, 7).toString('base64')}` };
    await page.locator('#exitStudio').click();
    await importWork(page, { format: 'ovalune', version: 1, mode: 'animation', videoFormat: 'single', title: 'Noise', scenes: [scene] });
    await page.getByRole('button', { name: 'Preview animation' }).click();
    await toastSays(page, 'Audio could not play. Check the audio format or press Play again.');
  });
});
