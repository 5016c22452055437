// The editor's Soundtrack panel for animation scenes: adding or replacing a
// scene's audio file (checked, probed for its metadata, stored as a data URL of
// its table type), its volume, and removing it. Only the latest pick may change
// the work, and only while the same scene of the same work is open.
import { $, relabel } from '../shell/dom.js';
import { confirmAction } from '../shell/dialog.js';
import { toast } from '../shell/notices.js';
import { shell } from '../shell/nav.js';
import { save } from '../shell/saving.js';
import { editor, onRender } from './editor.js';
import { stop } from './draw.js';
import { track } from './track.js';

// The stored media type of each accepted file name extension.
export const audioFormats = Object.freeze({
  mp3: 'audio/mpeg',
  m4a: 'audio/mp4',
  aac: 'audio/aac',
  wav: 'audio/wav',
  ogg: 'audio/ogg',
  oga: 'audio/ogg',
  opus: 'audio/ogg',
  webm: 'audio/webm',
});

// 8 MB of file keeps every soundtrack within the document's size check.
export const trackLimit = 8 * 1024 * 1024;
const PROBE_WAIT = 12_000;
const FIRST_VOLUME = 0.8;
const CHOOSE_SENTENCE = 'Choose an MP3, M4A, WAV, AAC, Ogg or WebM audio file up to 8 MB.';
const OPEN_SENTENCE = 'This audio file could not be opened on this device.';

// Moves on with every pick and every removal, so an older pick still being read is dropped.
let audioPick = 0;

// The media type a file is stored with, or null when it is not accepted.
export function audioType(file) {
  const name = String(file.name ?? '');
  const dot = name.lastIndexOf('.');
  const extension = dot >= 0 ? name.slice(dot + 1).toLowerCase() : '';
  if (Object.hasOwn(audioFormats, extension)) return audioFormats[extension];
  return Object.values(audioFormats).includes(file.type) ? file.type : null;
}

export function asDataURL(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read.'));
    reader.readAsDataURL(blob);
  });
}

// Resolves once the browser has read the file's metadata, so an unplayable file
// is refused before it is encoded whole.
function probe(file) {
  const url = URL.createObjectURL(file);
  const audio = new Audio();
  audio.preload = 'metadata';
  let timer = 0;
  const release = () => {
    clearTimeout(timer);
    audio.onloadedmetadata = null;
    audio.onerror = null;
    audio.removeAttribute('src');
    audio.load();
    URL.revokeObjectURL(url);
  };
  const ready = new Promise((resolve, reject) => {
    audio.onloadedmetadata = resolve;
    audio.onerror = () => reject(new Error('The audio could not be decoded.'));
    timer = setTimeout(() => reject(new Error('The audio did not report its length in time.')), PROBE_WAIT);
  });
  audio.src = url;
  return ready.finally(release);
}

async function pickTrack(file) {
  const pick = ++audioPick;
  const work = editor.project;
  const scene = editor.scene;
  const type = audioType(file);
  if (!type || file.size === 0 || file.size > trackLimit) {
    toast(CHOOSE_SENTENCE);
    return;
  }
  let src;
  try {
    await probe(file);
    src = await asDataURL(new Blob([file], { type }));
  } catch {
    if (pick === audioPick) toast(OPEN_SENTENCE);
    return;
  }
  const current = pick === audioPick && editor.project === work && editor.scene === scene && shell.page === 'Editor';
  if (!current) return;
  stop();
  scene.soundtrack = { name: file.name, src, volume: scene.soundtrack?.volume ?? FIRST_VOLUME };
  save();
  renderTrack();
  toast('Audio track added.');
}

function setVolume() {
  const sound = editor.scene.soundtrack;
  if (!sound) return;
  const value = Number($('trackVolume').value);
  sound.volume = value / 100;
  $('trackLevel').textContent = `${value}%`;
  if (track.playingTrack) track.playingTrack.volume = sound.volume;
  save();
}

function removeTrack() {
  const scene = editor.scene;
  const sound = scene.soundtrack;
  if (!sound) return;
  confirmAction('Remove audio track?', sound.name, 'Remove track', () => {
    audioPick++;
    stop();
    delete scene.soundtrack;
    save();
    renderTrack();
  });
}

export function renderTrack() {
  const panel = $('audioPanel');
  const animation = editor.project.mode === 'animation';
  panel.hidden = !animation;
  if (!animation) return;
  const sound = editor.scene.soundtrack;
  $('trackName').textContent = sound ? sound.name : 'No track added';
  relabel($('trackImport'), sound ? 'Replace audio' : 'Add audio');
  $('trackMix').hidden = !sound;
  const value = sound ? Math.round(sound.volume * 100) : 100;
  $('trackVolume').value = String(value);
  $('trackLevel').textContent = `${value}%`;
}

export function wireSoundtrack() {
  const input = $('trackFile');
  $('trackImport').addEventListener('click', () => input.click());
  input.addEventListener('change', () => {
    const file = input.files?.[0];
    input.value = '';
    if (file) pickTrack(file);
  });
  $('trackVolume').addEventListener('input', setVolume);
  $('trackRemove').addEventListener('click', removeTrack);
  onRender(renderTrack);
}
