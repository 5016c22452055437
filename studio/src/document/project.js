// The work document: identifiers, new scenes, whole-document validation, frame timing
// and the export file name. Pure logic, so node can test it without a page.
import { elevenVoiceIds } from './voices.js';
import { validPoint, validCompact } from './points.js';

// Drawing space of every scene, in drawing units.
export const W = 960;
export const H = 540;

// Longest memory text a choice may record or require, in UTF-16 units.
const MEMORY_MAX = 80;
// Longest cast member name, in UTF-16 units.
const NAME_MAX = 48;
// Longest frame display time under original timing: one day.
const FRAME_MS_MAX = 86_400_000;
// Base64 size of the 8 MiB track limit plus room for the data URL header.
const TRACK_SRC_MAX = 4 * Math.ceil(8_388_608 / 3) + 64;

// Every pattern is anchored and each run of characters can end in only one way, so a
// failing multi-megabyte data URL is rejected in linear time.
const RGB = /^#[0-9a-fA-F]{6}$/;
// Backgrounds and frame pictures take "=" anywhere in the base64 text; portraits and
// soundtracks only as padding at the end.
const IMAGE_URL = /^data:image\/(?:jpeg|png|webp);base64,[A-Za-z0-9+/=]+$/;
const PORTRAIT_URL = /^data:image\/(?:png|jpeg|webp);base64,[A-Za-z0-9+/]+=*$/;
const AUDIO_URL = /^data:audio\/(?:mpeg|mp4|aac|wav|ogg|webm);base64,[A-Za-z0-9+/]+=*$/;

const LOOKS = [0, 1, 2];
const RATES = [2, 4, 6, 8, 12];

const isObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
const isFiniteNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const isRgb = (v) => typeof v === 'string' && RGB.test(v);

// Random fraction digits then the clock, both base 36: unique within a work in practice.
export function uid() {
  return Math.random().toString(36).slice(2) + Date.now().toString(36);
}

export function blankScene(name) {
  return {
    id: uid(),
    name,
    dialogue: '',
    ending: false,
    choices: [],
    paper: '#fff9ef',
    bg: '',
    look: 0,
    fps: 4,
    frames: [[]],
  };
}

// A copy keeps every field, known or not, and shares nothing with the original.
export function copyDocument(p) {
  return JSON.parse(JSON.stringify(p));
}

function validMemory(v) {
  return v === undefined || (typeof v === 'string' && v.length <= MEMORY_MAX);
}

function validChoice(c, sceneIds) {
  return isObject(c)
    && typeof c.text === 'string'
    && validMemory(c.remember)
    && validMemory(c.requires)
    && typeof c.to === 'string'
    && (c.to === '' || sceneIds.has(c.to));
}

function validStroke(st) {
  return isObject(st)
    && (st.tool === 'brush' || st.tool === 'eraser')
    && isRgb(st.color)
    && isFiniteNumber(st.size) && st.size > 0 && st.size <= 48
    && (Array.isArray(st.points) ? st.points.every(validPoint) : validCompact(st.points));
}

function validBackground(bg) {
  return bg === '' || bg === 'sample' || (typeof bg === 'string' && IMAGE_URL.test(bg));
}

function validScene(s, sceneIds) {
  return isObject(s)
    && typeof s.id === 'string' && s.id !== ''
    && typeof s.name === 'string'
    && typeof s.dialogue === 'string'
    && typeof s.ending === 'boolean'
    && isRgb(s.paper)
    && LOOKS.includes(s.look)
    && RATES.includes(s.fps)
    && validBackground(s.bg)
    && Array.isArray(s.choices) && s.choices.every((c) => validChoice(c, sceneIds))
    && validSoundtrack(s.soundtrack)
    && validFrameMedia(s)
    && Array.isArray(s.frames) && s.frames.length > 0
    && s.frames.every((f) => Array.isArray(f) && f.every(validStroke));
}

// True when p is a whole, acceptable document. Never throws and never repairs.
export function valid(p) {
  if (!isObject(p) || p.format !== 'ovalune' || p.version !== 1) return false;
  if (p.videoFormat !== undefined && p.videoFormat !== 'single' && p.videoFormat !== 'series') return false;
  if (typeof p.title !== 'string' || !Array.isArray(p.scenes) || p.scenes.length === 0) return false;
  if (!validCast(p)) return false;
  const sceneIds = new Set(p.scenes.map((s) => (isObject(s) ? s.id : undefined)));
  if (sceneIds.size !== p.scenes.length) return false;
  return p.scenes.every((s) => validScene(s, sceneIds));
}

// The cast itself, and every speaker in the scenes naming a member of it.
export function validCast(p) {
  if (!isObject(p)) return false;
  const cast = p.characters === undefined ? [] : p.characters;
  if (!Array.isArray(cast)) return false;
  const ids = new Set();
  for (const c of cast) {
    if (!isObject(c) || typeof c.id !== 'string' || c.id === '' || ids.has(c.id)) return false;
    if (typeof c.name !== 'string' || c.name.trim() === '' || c.name.length > NAME_MAX) return false;
    if (c.voice !== undefined && !elevenVoiceIds.has(c.voice)) return false;
    if (typeof c.portrait !== 'string' || (c.portrait !== '' && !PORTRAIT_URL.test(c.portrait))) return false;
    ids.add(c.id);
  }
  const known = (speaker) => speaker === undefined || speaker === '' || ids.has(speaker);
  if (!Array.isArray(p.scenes)) return false;
  return p.scenes.every((s) => isObject(s)
    && known(s.speaker)
    && (s.lines === undefined || (Array.isArray(s.lines)
      && s.lines.every((l) => isObject(l) && typeof l.text === 'string' && known(l.speaker)))));
}

// One picture entry (or null) per frame of the scene.
export function validFrameMedia(s) {
  if (!isObject(s)) return false;
  const media = s.frameMedia;
  if (media === undefined) return true;
  if (!Array.isArray(media) || !Array.isArray(s.frames) || media.length !== s.frames.length) return false;
  return media.every((m) => m === null || (isObject(m)
    && typeof m.src === 'string' && IMAGE_URL.test(m.src)
    && isFiniteNumber(m.ms) && m.ms > 0 && m.ms <= FRAME_MS_MAX));
}

export function validSoundtrack(track) {
  if (track === undefined) return true;
  return isObject(track)
    && typeof track.name === 'string'
    && typeof track.src === 'string' && track.src.length <= TRACK_SRC_MAX && AUDIO_URL.test(track.src)
    && isFiniteNumber(track.volume) && track.volume >= 0 && track.volume <= 1;
}

// Display time of frame i in milliseconds: the picture's own time under original
// timing, else the scene's frame rate.
export function frameDelay(s, i) {
  const media = s.originalTiming && Array.isArray(s.frameMedia) ? s.frameMedia[i] : null;
  if (isObject(media) && isFiniteNumber(media.ms) && media.ms > 0) return media.ms;
  return 1000 / s.fps;
}

// Letters and numbers of any script (with their combining marks, which scripts such as
// Devanagari need to stay readable), spaces, "_" and "-".
const NOT_NAME_CHAR = /[^\p{L}\p{M}\p{N} _-]/gu;
const NAME_MAX_UNITS = 80;

export function exportFileName(title) {
  const cleaned = String(title ?? '').replace(NOT_NAME_CHAR, '').trim() || 'Story';
  let name = cleaned.slice(0, NAME_MAX_UNITS);
  // A cut through a surrogate pair would leave half a character in the file name.
  const last = name.charCodeAt(name.length - 1);
  if (name.length < cleaned.length && last >= 0xd800 && last <= 0xdbff) name = name.slice(0, -1);
  return name + '.ovalune';
}

// A multi-scene animation is a series whatever its video format says.
export function isSeries(work) {
  return work?.mode === 'animation' && (work.videoFormat === 'series' || work.scenes.length > 1);
}
