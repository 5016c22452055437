// The "Export animation" dialog: the episode on show, or a whole series in one
// file, as an animated GIF or a WebM video at the film's own frame times and a
// size the maker picks. Frames are painted here as the motion player paints
// them; the encoders arrive as a separate module only when an export starts.
// Cancel, closing the dialog or opening another stops the work and nothing is
// saved.
import { $, el, btn } from '../shell/dom.js';
import { dialog } from '../shell/dialog.js';
import { W, H, frameDelay, exportFileName, isSeries } from '../document/project.js';
import { paint, drawLayers } from '../desk/paint.js';
import { images, prepare } from '../desk/pictures.js';
import engineCode from '../export/engine.js?bundle';

// Picture sizes offered, largest first: the drawing size and two smaller ones.
export const exportSizes = [[960, 540], [640, 360], [480, 270]];
// A video's longest running time: its sound is mixed whole in memory.
const LONGEST_VIDEO_MS = 10 * 60 * 1000;
// Sample frames per episode from which a GIF's palette is made.
const PALETTE_FRAMES = 6;
// How long the download link stays usable after the click.
const DOWNLOAD_URL_LIFE_MS = 10_000;

const formats = {
  gif: { label: 'Export GIF', glyph: 'image', extension: '.gif' },
  webm: { label: 'Export video (WebM)', glyph: 'film', extension: '.webm' },
};

let engine = null;

// The encoders, evaluated once from the text the page carries.
function loadEngine() {
  engine ??= (async () => {
    const url = URL.createObjectURL(new Blob([engineCode], { type: 'text/javascript' }));
    try {
      return await import(url);
    } finally {
      URL.revokeObjectURL(url);
    }
  })().catch((error) => {
    engine = null;
    throw error;
  });
  return engine;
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

function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFE_MS);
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

// Soundtracks decoded and placed at their episodes' starts. A one-frame episode
// holds its picture while its soundtrack plays, as the player lets it loop.
async function placeSounds(api, frames, live) {
  const clips = [];
  const decoded = new Map();
  for (const f of frames) {
    if (f.i !== 0 || !f.s.soundtrack) continue;
    decoded.set(f.s, await api.decodeSound(f.s.soundtrack.src));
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

function surface(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  // Not marked for frequent reading: the layers drawn onto it live where painting
  // keeps its own canvases, and copying between the two kinds costs more than
  // reading each finished frame back once.
  return canvas;
}

// Paints frames as the players do. What lies under an episode's strokes and
// pictures (its paper, background and look) is the same for every frame, so it
// is painted once per episode and copied under each frame.
function framePainter(width, height) {
  const canvas = surface(width, height);
  const beneath = surface(width, height);
  let under = null;
  return {
    canvas,
    paint(s, i) {
      if (under !== s) {
        paint(beneath, { ...s, frames: [[]], frameMedia: undefined }, 0);
        under = s;
      }
      const ctx = canvas.getContext('2d');
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(beneath, 0, 0);
      ctx.setTransform(width / W, 0, 0, height / H, 0, 0);
      const media = Array.isArray(s.frameMedia) ? s.frameMedia[i] : null;
      const picture = media ? images.get(media.src) : null;
      if (picture) ctx.drawImage(picture, 0, 0, W, H);
      drawLayers(ctx, s.frames[i] ?? [], s);
      ctx.restore();
    },
  };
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
    const mine = { canceled: false };
    job = mine;
    // Work goes on only while this dialog is open, still this one, and not canceled.
    const live = () => !mine.canceled && $('modal').open && cancel.isConnected;
    const scenes = choice.whole ? project.scenes : [scene];
    const [width, height] = choice.size;
    const name = filmFileName(project, scene, choice.whole, formats[kind].extension);
    let writer = null;
    busy(true);
    cancel.focus();
    try {
      say('Preparing pictures…');
      await prepare(project);
      if (!live()) return;
      const api = await loadEngine();
      if (!live()) return;
      const frames = filmFrames(scenes);
      const painter = framePainter(width, height);
      const { canvas } = painter;
      if (kind === 'gif') {
        writer = api.gifWriter({ width, height, frameMs: frames.map((f) => f.ms) });
      } else {
        say('Preparing sound…');
        const clips = await placeSounds(api, frames, live);
        if (!clips) return;
        const last = frames[frames.length - 1];
        if (last.at + last.ms > LONGEST_VIDEO_MS) throw forMaker('Videos can run up to 10 minutes. Export one episode at a time.');
        writer = await api.webmWriter({ width, height, clips, end: last.at + last.ms });
      }
      bar.max = frames.length;
      for (const [n, f] of frames.entries()) {
        if (!live()) return;
        if (kind === 'gif' && f.i === 0) {
          const count = f.s.frames.length;
          const picks = new Set(Array.from({ length: Math.min(PALETTE_FRAMES, count) },
            (_, k) => Math.floor((k * count) / Math.min(PALETTE_FRAMES, count))));
          for (const i of picks) {
            painter.paint(f.s, i);
            writer.learn(canvas);
            await api.breathe();
          }
          if (!live()) return;
        }
        painter.paint(f.s, f.i);
        await writer.add(canvas, f.at, f.ms);
        if (!live()) return;
        bar.value = n + 1;
        say(`Encoding frame ${n + 1} of ${frames.length}`);
      }
      if (!live()) return;
      say('Finishing the file…');
      bar.removeAttribute('value');
      const blob = await writer.finish();
      writer = null;
      if (!live()) return;
      download(blob, name);
      say(`Exported ${name}.`);
    } catch (error) {
      if (live()) say(error?.forMaker ? error.message : 'The export could not be finished on this device.', true);
    } finally {
      writer?.cancel();
      if (mine.canceled && cancel.isConnected) say('Export canceled.');
      job = null;
      busy(false);
    }
  }
}
