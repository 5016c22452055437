// A story scene's script as text and as the readers show it: the opening passage
// (the scene's own dialogue and speaker) followed by its further lines.
import { el } from '../shell/dom.js';

// The whole text of a scene, for word counts and text covers.
export function storyText(s) {
  const lines = Array.isArray(s.lines) ? s.lines.map((line) => line.text) : [];
  return [s.dialogue, ...lines].join('\n');
}

const graphemes = typeof Intl.Segmenter === 'function' ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;

// The first character as a reader sees it: a whole emoji, never half a surrogate pair.
export function initialOf(name) {
  if (graphemes) {
    for (const { segment } of graphemes.segment(name)) return segment;
    return '';
  }
  return Array.from(name)[0] ?? '';
}

export function characterFace(c) {
  if (c.portrait) {
    const img = el('img', 'character-face');
    img.src = c.portrait;
    img.alt = '';
    return img;
  }
  const face = el('span', 'character-face initial', initialOf(c.name));
  face.setAttribute('aria-hidden', 'true');
  return face;
}

/**
 * Appends the script of scene `s` of `source` to `parent`: lines spoken by a cast
 * member beside their face and name, everything else as plain prose. Blank lines
 * are skipped; every text passes through `resolve`.
 */
export function displayDialogue(parent, source, s, resolve = (text) => text) {
  const cast = new Map((source.characters ?? []).map((c) => [c.id, c]));
  const lines = [{ speaker: s.speaker, text: s.dialogue }, ...(Array.isArray(s.lines) ? s.lines : [])];
  for (const line of lines) {
    if (typeof line.text !== 'string' || !line.text.trim()) continue;
    const prose = el('p', 'prose', resolve(line.text));
    const member = line.speaker ? cast.get(line.speaker) : undefined;
    if (!member) {
      parent.append(prose);
      continue;
    }
    const spoken = el('div', 'spoken-line');
    const words = el('div', 'spoken-words');
    words.append(el('strong', 'speaker-name', resolve(member.name)), prose);
    spoken.append(characterFace(member), words);
    parent.append(spoken);
  }
}
