// A work as device storage keeps it: the document's small rest (the head) and
// its big pieces as parts of their own, each JSON text under its path: every
// frame's strokes, every frame picture, and every long text (painted
// backgrounds, portraits, soundtracks). An edit then serialises and stores only
// the parts it changed, and opening reads a long animation a few parts at a
// time. Pure, so node tests it directly.
import { compactFrame } from './points.js';

// Texts at least this long (in UTF-16 units) are kept as parts of their own.
const LONG_TEXT = 4096;

const isObject = (v) => typeof v === 'object' && v !== null;

// Keys join into paths as in a JSON pointer, so a key holding "/" stays one key.
const escapeKey = (key) => key.replaceAll('~', '~0').replaceAll('/', '~1');
const unescapeKey = (key) => key.replaceAll('~1', '/').replaceAll('~0', '~');

/**
 * Keeps the text of every frame it has serialised or read, so packing a work
 * again costs only the frames that changed since. Frames change only at their
 * end (strokes are appended, undone, redone), so a frame whose length and last
 * stroke are unchanged still has its text.
 */
export function createPacker() {
  // strokes array -> { length, last, text }
  const frameTexts = new WeakMap();
  // frame picture entry -> { src, ms, keys, text }
  const mediaTexts = new WeakMap();
  // long string -> its JSON text, kept for the texts of the last pack only
  let longTexts = new Map();

  function frameText(frame) {
    const kept = frameTexts.get(frame);
    const last = frame[frame.length - 1];
    if (kept && kept.length === frame.length && kept.last === last) return kept.text;
    const text = JSON.stringify(frame);
    frameTexts.set(frame, { length: frame.length, last, text });
    return text;
  }

  function mediaText(media) {
    const kept = mediaTexts.get(media);
    const keys = Object.keys(media).length;
    if (kept && kept.src === media.src && kept.ms === media.ms && kept.keys === keys) return kept.text;
    const text = JSON.stringify(media);
    mediaTexts.set(media, { src: media.src, ms: media.ms, keys, text });
    return text;
  }

  return {
    // { head, parts: Map path -> text }. The head holds a 0 where a part goes;
    // the paths ("scenes/0/frames/3") say where.
    pack(project) {
      const parts = new Map();
      const scenes = new Set(Array.isArray(project.scenes) ? project.scenes : []);
      const paths = new WeakMap([[project, '']]);
      const seenTexts = new Map();
      const head = JSON.stringify(project, function holes(key, value) {
        const base = paths.get(this);
        if (base === undefined || key === '') return value;
        const path = base === '' ? escapeKey(key) : `${base}/${escapeKey(key)}`;
        if (scenes.has(this) && key === 'frames' && Array.isArray(value)) {
          value.forEach((frame, i) => parts.set(`${path}/${i}`, frameText(frame)));
          return value.map(() => 0);
        }
        if (scenes.has(this) && key === 'frameMedia' && Array.isArray(value)) {
          return value.map((media, i) => {
            if (!isObject(media)) return media;
            parts.set(`${path}/${i}`, mediaText(media));
            return 0;
          });
        }
        if (typeof value === 'string' && value.length >= LONG_TEXT) {
          const text = longTexts.get(value) ?? JSON.stringify(value);
          seenTexts.set(value, text);
          parts.set(path, text);
          return 0;
        }
        if (isObject(value)) paths.set(value, path);
        return value;
      });
      longTexts = seenTexts;
      return { head, parts };
    },
    // A part read back keeps its text, so the next pack is cheap and storage
    // sees it unchanged without comparing its characters.
    remember(value, text) {
      if (typeof value === 'string') {
        longTexts.set(value, text);
      } else if (Array.isArray(value)) {
        frameTexts.set(value, { length: value.length, last: value[value.length - 1], text });
      } else if (isObject(value)) {
        mediaTexts.set(value, { src: value.src, ms: value.ms, keys: Object.keys(value).length, text });
      }
    },
  };
}

const framePath = /^scenes\/\d+\/frames\/\d+$/;

// Puts value at a path of the document; the path must lead through what the head holds.
function place(project, path, value) {
  const keys = path.split('/').map(unescapeKey);
  let holder = project;
  for (const key of keys.slice(0, -1)) {
    holder = holder?.[key];
    if (!isObject(holder)) throw new Error('The stored work is incomplete.');
  }
  const last = keys.at(-1);
  if (!(last in holder) || holder[last] !== 0) throw new Error('The stored work is incomplete.');
  holder[last] = value;
}

/**
 * Puts a packed work together again, one part per step: drive it to the end,
 * pausing between steps to keep the page responsive. Its result is the Project;
 * it throws when the head and the parts do not fit together.
 */
export function* unpacking(packed, packer = null) {
  if (!packed || typeof packed.head !== 'string' || !(packed.parts instanceof Map)) {
    throw new Error('The stored work is incomplete.');
  }
  const project = JSON.parse(packed.head);
  if (!isObject(project) || !Array.isArray(project.scenes)) throw new Error('The stored work is incomplete.');
  for (const [path, text] of packed.parts) {
    const value = JSON.parse(text);
    if (framePath.test(path)) compactFrame(value);
    place(project, path, value);
    packer?.remember(value, text);
    yield;
  }
  // Every frame must have come back: a 0 left standing is a part that was lost.
  for (const scene of project.scenes) {
    if (!isObject(scene) || !Array.isArray(scene.frames) || scene.frames.some((f) => !Array.isArray(f))) {
      throw new Error('The stored work is incomplete.');
    }
  }
  return project;
}

export function unpack(packed, packer = null) {
  const steps = unpacking(packed, packer);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

// The parts a work's first look needs: everything outside the scenes, and the
// first scene with its first frame only.
export function inFirstFrame(path) {
  if (!path.startsWith('scenes/')) return true;
  const [, scene, field, index] = path.split('/');
  if (scene !== '0') return false;
  return !((field === 'frames' || field === 'frameMedia') && index !== '0');
}

// Just what a work's cover shows: its first scene, with its first frame only.
// `packed` needs to hold only the parts inFirstFrame names.
export function firstFrame(packed) {
  const first = new Map([...packed.parts].filter(([path]) => inFirstFrame(path)));
  const project = JSON.parse(packed.head);
  if (!isObject(project) || !Array.isArray(project.scenes) || !isObject(project.scenes[0])) {
    throw new Error('The stored work is incomplete.');
  }
  const scene = project.scenes[0];
  project.scenes = [scene];
  if (Array.isArray(scene.frames)) scene.frames = scene.frames.slice(0, 1);
  if (Array.isArray(scene.frameMedia)) scene.frameMedia = scene.frameMedia.slice(0, 1);
  return unpack({ head: JSON.stringify(project), parts: first });
}
