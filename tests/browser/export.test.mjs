// Exporting animations as a GIF and a WebM video, read back with the browser's
// own decoders: "First Light" from the player and, as a library copy, from the
// project menu; a three-frame scene with its own frame times, and a browser
// without a video encoder; and Cancel or a closed dialog mid-way, which leave
// no file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { build } from 'esbuild';
import { withStudio, started, enterHome, importWork, solidPng } from './helper.mjs';

// The demuxer for reading the videos back, bundled for the page once.
const demuxer = (await build({
  stdin: { contents: "export { Input, BufferSource, WEBM, EncodedPacketSink, VideoSampleSink } from 'mediabunny';", resolveDir: process.cwd() },
  bundle: true,
  format: 'iife',
  globalName: 'demux',
  write: false,
  logLevel: 'error',
})).outputFiles[0].text;

async function openFirstLight(page) {
  await page.getByRole('button', { name: 'Create', exact: true }).first().click();
  await page.getByRole('button', { name: /Frame-by-frame animation/ }).click();
  await page.getByRole('button', { name: 'First Light' }).click();
  await page.locator('.motion-page .motion-canvas').waitFor();
}

const exportDialog = (page) => page.getByRole('dialog');

// Starts an export in the open dialog and returns the downloaded file's name and bytes.
async function exportFile(page, format, { size = '960 × 540', whole = false } = {}) {
  const dialog = exportDialog(page);
  if (whole) await dialog.getByRole('button', { name: 'Whole series' }).click();
  await dialog.getByRole('combobox', { name: 'Size' }).selectOption({ label: size });
  const download = page.waitForEvent('download', { timeout: 240_000 });
  await dialog.getByRole('button', { name: format === 'gif' ? 'Export GIF' : 'Export video (WebM)' }).click();
  const file = await download;
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()).toString('base64') };
}

// Frame durations (ms), size and the colour at `point` of frame `pick` of a GIF, by ImageDecoder.
function readGif(page, bytes, pick, point) {
  return page.evaluate(async ({ bytes, pick, point }) => {
    const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
    const decoder = new ImageDecoder({ data, type: 'image/gif' });
    await decoder.tracks.ready;
    await decoder.completed;
    const count = decoder.tracks.selectedTrack.frameCount;
    const durations = [];
    let color = null;
    let size = null;
    for (let i = 0; i < count; i++) {
      const { image } = await decoder.decode({ frameIndex: i });
      durations.push(image.duration / 1000);
      if (i === pick) {
        size = [image.displayWidth, image.displayHeight];
        const canvas = new OffscreenCanvas(image.displayWidth, image.displayHeight);
        const ctx = canvas.getContext('2d');
        ctx.drawImage(image, 0, 0);
        color = Array.from(ctx.getImageData(point[0], point[1], 1, 1).data.slice(0, 3));
      }
      image.close();
    }
    decoder.close();
    return { durations, color, size };
  }, { bytes, pick, point });
}

// A WebM read back: frame durations (ms) from its packets, the running time a
// video element reports, the colour at `point` of frame `pick` decoded by
// WebCodecs, and its sound decoded by the page's audio decoder (null when silent).
async function readWebm(page, bytes, pick, point) {
  await page.addScriptTag({ content: demuxer });
  return page.evaluate(async ({ bytes, pick, point }) => {
    const { Input, BufferSource, WEBM, EncodedPacketSink, VideoSampleSink } = window.demux;
    const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
    const input = new Input({ source: new BufferSource(data), formats: [WEBM] });
    const track = await input.getPrimaryVideoTrack();
    const audioTrack = await input.getPrimaryAudioTrack();
    const starts = [];
    for await (const packet of new EncodedPacketSink(track).packets()) starts.push(packet.timestamp * 1000);

    const url = URL.createObjectURL(new Blob([data], { type: 'video/webm' }));
    const video = document.createElement('video');
    video.src = url;
    await new Promise((resolve, reject) => { video.onloadedmetadata = resolve; video.onerror = reject; });
    const running = video.duration * 1000;
    video.removeAttribute('src');
    URL.revokeObjectURL(url);

    const durations = starts.map((at, i) => (i + 1 < starts.length ? starts[i + 1] : running) - at);
    const sample = await new VideoSampleSink(track).getSample(starts[pick] / 1000 + 0.001);
    const canvas = new OffscreenCanvas(sample.displayWidth, sample.displayHeight);
    const ctx = canvas.getContext('2d');
    sample.draw(ctx, 0, 0);
    sample.close();
    const color = Array.from(ctx.getImageData(point[0], point[1], 1, 1).data.slice(0, 3));

    let sound = null;
    if (audioTrack) {
      const audio = await new OfflineAudioContext(1, 1, 48000).decodeAudioData(data.buffer.slice(0));
      const channel = audio.getChannelData(0);
      let sum = 0;
      for (const v of channel) sum += v * v;
      sound = { seconds: audio.duration, rms: Math.sqrt(sum / channel.length) };
    }
    return { durations, running, color, size: [canvas.width, canvas.height], sound, codec: track.codec };
  }, { bytes, pick, point });
}

const near = (actual, expected, tolerance, what) => assert.ok(Math.abs(actual - expected) <= tolerance,
  `${what}: ${actual} is not within ${tolerance} of ${expected}`);

test('First Light goes out from the player as a video with its soundtrack, and from the project menu as a GIF of the whole series', { timeout: 600_000 }, async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    page.setDefaultTimeout(60_000);
    await started(page);
    await enterHome(page);
    await openFirstLight(page);
    await page.getByRole('button', { name: 'Export animation' }).click();
    assert.equal(await exportDialog(page).locator('.dialog-note').textContent(), 'First Light · Episode 1: Lanterns at dawn');

    // Episode 1: 128 frames at 8 fps, 16 s, with "Lantern Waltz" at 80 %.
    const film = await exportFile(page, 'webm', { size: '480 × 270' });
    assert.equal(film.name, 'First Light Lanterns at dawn.webm');
    const video = await readWebm(page, film.bytes, 1, [10, 10]);
    assert.deepEqual(video.size, [480, 270]);
    assert.equal(video.durations.length, 128);
    video.durations.forEach((ms, i) => near(ms, 125, 10, `frame ${i + 1}`));
    near(video.running, 16000, 30, 'running time');
    assert.ok(video.sound, 'the video carries the soundtrack');
    near(video.sound.seconds, 16, 0.1, 'sound length, cut at the end of the episode');
    assert.ok(video.sound.rms > 0.01, `the sound is heard (rms ${video.sound.rms})`);
    assert.match(await exportDialog(page).getByRole('status').textContent(), /^Exported First Light Lanterns at dawn\.webm\.$/);

    // The copy in the library exports from the editor's project menu.
    await page.getByRole('button', { name: 'Close' }).click();
    await openFirstLight(page);
    await page.getByRole('button', { name: 'Make a copy' }).click();
    await page.waitForFunction(() => !document.body.classList.contains('hub-mode') && !document.getElementById('modal').open);
    await page.locator('#projectMenu').click();
    await page.getByRole('button', { name: 'Export animation' }).click();
    const gif = await exportFile(page, 'gif', { size: '480 × 270', whole: true });
    assert.equal(gif.name, 'First Light.gif');
    const series = await readGif(page, gif.bytes, 1, [10, 10]);
    assert.deepEqual(series.size, [480, 270]);
    assert.equal(series.durations.length, 128 + 80);
    series.durations.forEach((ms, i) => near(ms, 125, 10, `frame ${i + 1}`));
    assert.equal(series.durations.reduce((a, b) => a + b), 26000, 'rounding is carried, so the whole keeps its length');
  });
});

test('a scene with its own frame times keeps them in both files, pixels and all; a silent scene makes a silent video', { timeout: 300_000 }, async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    const colors = ['#d03020', '#2060c0', '#30a050'];
    const frameMs = [125, 450, 234];
    const media = [];
    for (const [i, color] of colors.entries()) media.push({ src: await solidPng(page, color, 64, 36), ms: frameMs[i] });
    await importWork(page, {
      format: 'ovalune', version: 1, mode: 'animation', videoFormat: 'single', title: 'Three: beats!',
      scenes: [{
        id: 'beats', name: 'Beats', dialogue: '', ending: false, choices: [], paper: '#fff9ef', bg: '', look: 0, fps: 4,
        // The last frame's picture has a stroke drawn over it.
        frames: [[], [], [{ tool: 'brush', color: '#111111', size: 30, points: [[100, 500], [860, 500]] }]],
        frameMedia: media, originalTiming: true,
      }],
    });
    await page.locator('#projectMenu').click();
    await page.getByRole('button', { name: 'Export animation' }).click();
    assert.equal(await exportDialog(page).getByRole('button', { name: 'Whole series' }).count(), 0, 'a single video has no series to choose');

    const gif = await exportFile(page, 'gif');
    assert.equal(gif.name, 'Three beats.gif');
    const picture = await readGif(page, gif.bytes, 1, [480, 270]);
    assert.deepEqual(picture.size, [960, 540]);
    // 125 ms ends at 12.5 hundredths, rounded to 13; the next frame gives the 5 ms back.
    assert.deepEqual(picture.durations, [130, 450, 230]);
    picture.color.forEach((c, i) => near(c, [0x20, 0x60, 0xc0][i], 6, 'GIF frame 2 colour'));
    // Frame 3 carries only what changed: its picture and its stroke over it.
    for (const [point, want] of [[[480, 500], [0x11, 0x11, 0x11]], [[480, 200], [0x30, 0xa0, 0x50]]]) {
      (await readGif(page, gif.bytes, 2, point)).color.forEach((c, i) => near(c, want[i], 6, `GIF frame 3 at ${point}`));
    }

    const film = await exportFile(page, 'webm');
    assert.equal(film.name, 'Three beats.webm');
    const video = await readWebm(page, film.bytes, 1, [480, 270]);
    assert.deepEqual(video.size, [960, 540]);
    assert.equal(video.durations.length, 3);
    video.durations.forEach((ms, i) => near(ms, frameMs[i], 10, `video frame ${i + 1}`));
    near(video.running, 809, 10, 'running time');
    video.color.forEach((c, i) => near(c, [0x20, 0x60, 0xc0][i], 16, 'video frame 2 colour'));
    assert.equal(video.sound, null, 'no sound track without a soundtrack');

    // A browser without a video encoder says so, and nothing is saved.
    let downloads = 0;
    page.on('download', () => { downloads++; });
    // The encoders run in a worker started from a script in memory: it starts without one there.
    await page.evaluate(() => {
      const real = URL.createObjectURL;
      URL.createObjectURL = (blob) => real(blob.type === 'text/javascript' ? new Blob(['delete self.VideoEncoder;', blob], { type: blob.type }) : blob);
    });
    await exportDialog(page).getByRole('button', { name: 'Export video (WebM)' }).click();
    await exportDialog(page).getByRole('status').filter({ hasText: 'This browser cannot make videos. Try the GIF export.' }).waitFor();
    assert.equal(await exportDialog(page).getByRole('button', { name: 'Export GIF' }).isEnabled(), true);
    assert.equal(downloads, 0);
  });
});

test('Cancel, or closing the dialog, mid-way stops the export and saves nothing', { timeout: 300_000 }, async (t) => {
  await withStudio(t, {}, async ({ page }) => {
    await started(page);
    await enterHome(page);
    await openFirstLight(page);
    let downloads = 0;
    page.on('download', () => { downloads++; });
    for (const stop of ['Cancel', 'Close']) {
      await page.getByRole('button', { name: 'Export animation' }).click();
      const dialog = exportDialog(page);
      await dialog.getByRole('button', { name: 'Whole series' }).click();
      await dialog.getByRole('button', { name: 'Export GIF' }).click();
      await page.waitForFunction(() => Number(/^Encoding frame (\d+) of 208$/
        .exec(document.querySelector('#modal [role=status]')?.textContent)?.[1]) >= 3, null, { timeout: 120_000 });
      await dialog.getByRole('button', { name: stop }).click();
      if (stop === 'Cancel') {
        assert.equal(await dialog.getByRole('status').textContent(), 'Export canceled.');
        await dialog.getByRole('button', { name: 'Export GIF', disabled: false }).waitFor();
        await dialog.getByRole('button', { name: 'Close' }).click();
      }
      await page.waitForTimeout(3000);
      assert.equal(downloads, 0, `${stop} leaves no file`);
      await openFirstLight(page);
    }
  });
});
