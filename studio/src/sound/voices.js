// The voices a story can be read in: the cloud voices with their details and
// the device style each one maps to, the four named device styles, and how
// device voices are ranked and one is chosen for a style. Pure: no DOM.
import { elevenVoices as cloudIds } from '../document/voices.js';

// What a picker shows for each cloud voice, and the device style that reads a
// character's lines in that voice when the narrator is a device voice.
const cloudDetails = {
  'eleven/george': { detail: 'Warm storyteller', style: 'mira' },
  'eleven/sarah': { detail: 'Calm and reassuring', style: 'lark' },
  'eleven/roger': { detail: 'Relaxed and resonant', style: 'rowan' },
  'eleven/laura': { detail: 'Lively and expressive', style: 'lark' },
  'eleven/river': { detail: 'Relaxed and clear', style: 'rowan' },
  'eleven/charlie': { detail: 'Deep and energetic', style: 'auto' },
  'eleven/lily': { detail: 'Velvety and theatrical', style: 'mira' },
};

export const elevenVoices = cloudIds.map((v) => ({ ...v, ...cloudDetails[v.id] }));

// The narrator a reader has until they choose one.
export const defaultNarrator = 'eleven/george';

// `rank` picks among equally good voices, so two styles on one device rarely
// share a voice; with a single voice they still differ by rate and pitch.
export const narratorStyles = [
  { id: 'auto', name: 'Automatic', detail: 'Device voice', rate: 1, pitch: 1, rank: 0 },
  { id: 'lark', name: 'Lark', detail: 'Bright & lively', rate: 1.03, pitch: 1.08, rank: 1 },
  { id: 'rowan', name: 'Rowan', detail: 'Warm & measured', rate: 0.93, pitch: 0.94, rank: 2 },
  { id: 'mira', name: 'Mira', detail: 'Soft & unhurried', rate: 0.89, pitch: 1.02, rank: 0 },
];

export const cloudVoiceById = (id) => elevenVoices.find((v) => v.id === id) ?? null;
export const styleById = (id) => narratorStyles.find((s) => s.id === id) ?? null;

// Browser voices whose names promise a better synthesiser rank above the rest.
const finer = /natural|premium|enhanced|neural/i;

// A browser voice as a catalogue entry; the id is its URI, else its name.
export function browserEntry(voice) {
  return {
    id: voice.voiceURI || voice.name,
    name: voice.name,
    lang: voice.lang,
    local: voice.localService === true,
    primary: voice.default === true,
    quality: finer.test(voice.name) ? 400 : 300,
    voice,
  };
}

// A row of the host's list, kept only when it can be spoken with.
export function hostEntry(row) {
  if (!row || typeof row !== 'object' || typeof row.id !== 'string' || !row.id) return null;
  return {
    id: row.id,
    name: typeof row.name === 'string' && row.name ? row.name : row.id,
    lang: typeof row.lang === 'string' ? row.lang : '',
    local: row.local === true,
    primary: row.primary === true,
    quality: Number.isFinite(row.quality) ? row.quality : 0,
  };
}

const tag = (lang) => String(lang ?? '').toLowerCase().replace(/_/g, '-');
const primaryTag = (lang) => tag(lang).split('-')[0];

function score(entry, language) {
  let points = 0;
  if (tag(entry.lang) === language) points += 3000;
  else if (primaryTag(entry.lang) === primaryTag(language)) points += 2500;
  if (entry.local) points += 1000;
  points += entry.quality;
  if (entry.primary) points += 10;
  return points;
}

// Best first: the reader's language, on-device, quality, the platform default;
// ties by name in the reader's collation order.
export function rankVoices(entries, language = 'en') {
  const lang = tag(language) || 'en';
  const collator = new Intl.Collator();
  return entries
    .map((entry) => ({ entry, points: score(entry, lang) }))
    .sort((a, b) => b.points - a.points || collator.compare(a.entry.name, b.entry.name))
    .map(({ entry }) => entry);
}

/**
 * The device style for narrator `id` with its `selected` device voice (or null),
 * from `ranked` (rankVoices' order). A named style takes the on-device voices of
 * the best one's language and at least its quality, and picks by its rank; any
 * other id reads in the Automatic style with the device voice it names, if listed.
 */
export function chooseDeviceVoice(id, ranked) {
  const style = styleById(id);
  if (style && style.id !== 'auto') {
    const onDevice = ranked.filter((v) => v.local);
    const best = onDevice[0];
    const candidates = best
      ? onDevice.filter((v) => primaryTag(v.lang) === primaryTag(best.lang) && v.quality >= best.quality)
      : [];
    return { ...style, selected: candidates.length ? candidates[style.rank % candidates.length] : null };
  }
  const selected = typeof id === 'string' && id.startsWith('device/')
    ? ranked.find((v) => `device/${v.id}` === id) ?? null
    : null;
  return { ...styleById('auto'), selected };
}

// The style that reads a chunk voiced by a cloud voice when the narrator is on the device.
export const styleForCloud = (voiceId) => cloudVoiceById(voiceId)?.style ?? 'auto';
