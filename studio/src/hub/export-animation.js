// The "Export animation" dialog: the episode on show, or a whole series in one
// file, as an animated GIF or a WebM video at the film's own frame times and a
// size the maker picks. The page hands each frame's strokes and pictures to
// workers that paint and encode them; their code is carried as text and
// started only when an export starts.
// Cancel, closing the dialog or opening another stops the work and nothing is
// saved.
import { $, el, btn } from '../shell/dom.js';
import { dialog } from '../shell/dialog.js';
import { download } from '../shell/download.js';
import { frameDelay, exportFileName, isSeries } from '../document/project.js';
import { frameMediaSrc } from '../document/drawing.js';
import engineCode from '../export/engine.js?worker';

// Picture sizes offered, largest first: the drawing size and two smaller ones.
export const exportSizes = [[960, 540], [640, 360], [480, 270]];
// A video's longest running time: its sound is mixed whole in memory.
const LONGEST_VIDEO_MS = 10 * 60 * 1000;
// Sample frames per episode from which a GIF's palette is made.
const PALETTE_FRAMES = 6;
// Frames painted ahead of the encoder: enough to keep it busy, few enough that
// bitmaps do not pile up in memory.
const FRAMES_AHEAD = 3;
// Opus takes 48 kHz; the soundtracks are mixed at that rate in stereo.
const SOUND_RATE = 48000;
const SOUND_CHANNELS = 2;

const formats = {
  gif: { label: 'Export GIF', glyph: 'image', extension: '.gif' },
  webm: { label: 'Export video (WebM)', glyph: 'film', extension: '.webm' },
};

// The painter and the encoder, each in a worker of its own started from the
// text the page carries, joined so frames go from one to the other without
// the page. `answer(message)` hears them; `fail(error)` hears one break.
// `post` speaks to the painter; `stop()` ends both and whatever they were doing.
function startEngine(answer, fail) {
  const url = URL.createObjectURL(new Blob([engineCode], { type: 'text/javascript' }));
  const workers = ['painter', 'encoder'].map((role) => {
    const worker = new Worker(url, { name: `export ${role}` });
    worker.onmessage = ({ data }) => answer(data);
    worker.onerror = (event) => {
      event.preventDefault();
      fail(new Error(event.message));
    };
    return worker;
  });
  const { port1, port2 } = new MessageChannel();
  workers[0].postMessage({ type: 'painter', port: port1 }, [port1]);
  workers[1].postMessage({ type: 'encoder', port: port2 }, [port2]);
  return {
    post: (message, transfer) => workers[0].postMessage(message, transfer),
    stop() {
      for (const worker of workers) worker.terminate();
      URL.revokeObjectURL(url);
    },
  };
}

// Lets the page paint and handle clicks: a task of its own, queued behind what
// is waiting, without the delay that timers gain when nested.
function breathe() {
  return new Promise((resolve) => {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => {
      port1.close();
      resolve();
    };
    port2.postMessage(null);
  });
}

function forMaker(message) {
  const error = new Error(message);
  error.forMaker = true;
  return error;
}

// The file name of the project's own rule; an episode of a series adds its name.
export function filmFileName(project, scene, whole, extension) {
  const title = isSeries(project) && !whole ? `${project.title} ${scene.name}` : project.title;
  return exportFileName(title).replace(/\.ovalune$/, extension);
}

// Every frame of the film in order, with its start and length in ms.
function filmFrames(scenes) {
  const frames = [];
  let at = 0;
  for (const s of scenes) {
    for (let i = 0; i < s.frames.length; i++) {
      const ms = frameDelay(s, i);
      frames.push({ s, i, at, ms });
      at += ms;
    }
  }
  return frames;
}

// A soundtrack's data URL decoded at the mixing rate.
async function decodeSound(src) {
  try {
    const bytes = await (await fetch(src)).arrayBuffer();
    return await new OfflineAudioContext(SOUND_CHANNELS, 1, SOUND_RATE).decodeAudioData(bytes);
  } catch {
    throw forMaker('A soundtrack could not be decoded for the video.');
  }
}

// Soundtracks decoded and placed at their episodes' starts. A one-frame episode
// holds its picture while its soundtrack plays, as the player lets it loop.
async function placeSounds(frames, live) {
  const clips = [];
  const decoded = new Map();
  for (const f of frames) {
    if (f.i !== 0 || !f.s.soundtrack) continue;
    decoded.set(f.s, await decodeSound(f.s.soundtrack.src));
    if (!live()) return null;
  }
  let shift = 0;
  for (const f of frames) {
    f.at += shift;
    const buffer = decoded.get(f.s);
    if (!buffer) continue;
    if (f.s.frames.length === 1) {
      const held = Math.max(f.ms, buffer.duration * 1000);
      shift += held - f.ms;
      f.ms = held;
    }
    if (f.i === 0) clips.push({ buffer, volume: f.s.soundtrack.volume, at: f.at, scene: f.s });
  }
  for (const clip of clips) {
    const own = frames.filter((f) => f.s === clip.scene);
    const last = own[own.length - 1];
    clip.length = last.at + last.ms - clip.at;
    delete clip.scene;
  }
  return clips;
}

// `clips`: { buffer, volume, at, length } with times in ms; each plays from its
// start at `at` and is cut after `length`, as the player restarts it with every
// loop. The mix is rendered off the page's thread and handed over as one array
// of samples per channel; none when there are no clips.
async function mixSound(clips) {
  if (!clips.length) return null;
  const end = Math.max(...clips.map((c) => c.at + Math.min(c.length, c.buffer.duration * 1000)));
  const mix = new OfflineAudioContext(SOUND_CHANNELS, Math.max(1, Math.ceil((end / 1000) * SOUND_RATE)), SOUND_RATE);
  for (const clip of clips) {
    const source = mix.createBufferSource();
    source.buffer = clip.buffer;
    const gain = mix.createGain();
    gain.gain.value = clip.volume;
    source.connect(gain).connect(mix.destination);
    source.start(clip.at / 1000, 0, clip.length / 1000);
  }
  const mixed = await mix.startRendering();
  return { rate: SOUND_RATE, channels: Array.from({ length: SOUND_CHANNELS }, (_, c) => mixed.getChannelData(c).slice()) };
}

// A picture's file for the painter, which decodes it; null without one, or
// when it cannot be read (it is left out, as the players leave it out).
async function pictureFile(src) {
  if (!src) return null;
  try {
    return await (await fetch(src)).blob();
  } catch {
    return null;
  }
}

// `project`: the work, `scene`: the episode on show.
export function exportAnimation(project, scene) {
  const series = isSeries(project);
  const number = project.scenes.indexOf(scene) + 1;
  const body = dialog('Export animation', 'export-dialog');
  body.append(el('p', 'dialog-note', series ? `${project.title} · Episode ${number}: ${scene.name}` : project.title));

  const choice = { whole: false, size: exportSizes[0] };
  const controls = [];
  const form = el('div', 'export-form');

  if (series) {
    const group = el('div', 'export-choice');
    group.setAttribute('role', 'group');
    group.setAttribute('aria-label', 'What to export');
    const options = [
      btn('This episode', () => pick(false), 'soft'),
      btn('Whole series', () => pick(true), 'soft'),
    ];
    const pick = (whole) => {
      choice.whole = whole;
      options.forEach((option, i) => {
        option.setAttribute('aria-pressed', String(i === Number(whole)));
        option.classList.toggle('chosen', i === Number(whole));
      });
    };
    pick(false);
    group.append(...options);
    controls.push(...options);
    form.append(group);
  }

  const sizeLabel = el('label', 'export-size', 'Size');
  const sizes = el('select');
  for (const [w, h] of exportSizes) sizes.append(new Option(`${w} × ${h}`, `${w}x${h}`));
  sizes.addEventListener('change', () => { choice.size = exportSizes[sizes.selectedIndex]; });
  sizeLabel.append(sizes);
  controls.push(sizes);
  form.append(sizeLabel);

  const starts = el('div', 'export-actions');
  for (const [kind, format] of Object.entries(formats)) {
    const start = btn(format.label, () => run(kind), kind === 'gif' ? 'primary' : 'soft', format.glyph);
    controls.push(start);
    starts.append(start);
  }
  const status = el('p', 'export-status');
  status.setAttribute('role', 'status');
  const bar = el('progress', 'export-progress');
  bar.hidden = true;
  const cancel = btn('Cancel', () => {
    if (!job) return;
    job.canceled = true;
    job.wake?.();
    say('Export canceled.');
  }, 'soft export-cancel');
  cancel.hidden = true;
  body.append(form, starts, status, bar, cancel);

  let job = null;
  const say = (text, error = false) => {
    status.textContent = text;
    status.classList.toggle('error', error);
  };
  const busy = (on) => {
    for (const control of controls) control.disabled = on;
    bar.hidden = !on;
    cancel.hidden = !on;
    if (on) {
      bar.removeAttribute('value');
    } else if (document.activeElement === cancel || document.activeElement === document.body) {
      // The hidden Cancel button held the focus.
      starts.firstChild.focus();
    }
  };

  async function run(kind) {
    if (job) return;
    const mine = { canceled: false, wake: null };
    job = mine;
    // Work goes on only while this dialog is open, still this one, and not canceled.
    const live = () => !mine.canceled && $('modal').open && cancel.isConnected;
    const scenes = choice.whole ? project.scenes : [scene];
    const [width, height] = choice.size;
    const name = filmFileName(project, scene, choice.whole, formats[kind].extension);
    const heard = { count: 0, blob: null, failed: null };
    let engine = null;
    const wake = () => mine.wake?.();
    // Waits for the worker until `enough()` holds; the dialog closing, Cancel or
    // a failure end the wait too.
    const until = async (enough) => {
      while (!enough() && !heard.failed && live()) await new Promise((resolve) => { mine.wake = resolve; });
      if (heard.failed) throw heard.failed;
    };
    $('modal').addEventListener('close', wake);
    busy(true);
    cancel.focus();
    try {
      const frames = filmFrames(scenes);
      let sound = null;
      if (kind === 'webm') {
        say('Preparing sound…');
        const clips = await placeSounds(frames, live);
        if (!clips || !live()) return;
        const last = frames[frames.length - 1];
        if (last.at + last.ms > LONGEST_VIDEO_MS) throw forMaker('Videos can run up to 10 minutes. Export one episode at a time.');
        sound = await mixSound(clips);
        if (!live()) return;
      }
      const last = frames[frames.length - 1];
      // The dialog shows its busy state before the workers start.
      await breathe();
      if (!live()) return;
      engine = startEngine((answer) => {
        if (answer.type === 'added') {
          heard.count = answer.count;
          if (live()) {
            bar.value = answer.count;
            say(`Encoding frame ${answer.count} of ${frames.length}`);
          }
        } else if (answer.type === 'done') {
          heard.blob = answer.blob;
        } else if (answer.type === 'failed') {
          heard.failed = answer.forMaker ? forMaker(answer.message) : new Error(answer.message);
        }
        wake();
      }, (error) => {
        heard.failed ??= error;
        wake();
      });
      engine.post({
        type: 'start', kind, width, height, frameMs: frames.map((f) => f.ms), sound, end: last.at + last.ms,
      }, sound ? sound.channels.map((channel) => channel.buffer) : []);
      bar.max = frames.length;
      // Each message is a task of its own, so the page answers between them.
      const hand = async (message) => {
        engine.post(message);
        await breathe();
      };
      const handFrame = async (type, s, i, f = {}) => {
        const picture = await pictureFile(frameMediaSrc(s, i));
        await hand({ type, lines: s.frames[i] ?? [], picture, at: f.at, ms: f.ms });
      };
      for (const [n, f] of frames.entries()) {
        if (!live()) return;
        if (f.i === 0) {
          const { paper, look, hideSketch } = f.s;
          const picture = await pictureFile(f.s.bg);
          await hand({ type: 'scene', scene: { paper, look, hideSketch }, background: picture });
        }
        if (kind === 'gif' && f.i === 0) {
          const count = f.s.frames.length;
          const picks = new Set(Array.from({ length: Math.min(PALETTE_FRAMES, count) },
            (_, k) => Math.floor((k * count) / Math.min(PALETTE_FRAMES, count))));
          for (const i of picks) await handFrame('learn', f.s, i);
        }
        await handFrame('add', f.s, f.i, f);
        await until(() => heard.count > n - FRAMES_AHEAD);
      }
      await until(() => heard.count === frames.length);
      if (!live()) return;
      say('Finishing the file…');
      bar.removeAttribute('value');
      engine.post({ type: 'finish' });
      await until(() => heard.blob);
      if (!live()) return;
      download(heard.blob, name);
      say(`Exported ${name}.`);
    } catch (error) {
      if (live()) say(error?.forMaker ? error.message : 'The export could not be finished on this device.', true);
    } finally {
      engine?.stop();
      $('modal').removeEventListener('close', wake);
      if (mine.canceled && cancel.isConnected) say('Export canceled.');
      job = null;
      busy(false);
    }
  }
}
