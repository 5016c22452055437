// What a scene says aloud: its lines cut into short chunks at sentence ends
// (short enough for any device voice to start quickly), and chunks joined into
// the fewest cloud requests the service accepts. Pure: no DOM.

// Code points per chunk.
export const CHUNK_MAX = 180;
// UTF-16 code units per cloud request.
export const BATCH_MAX = 2000;

const marks = new Set(['.', '!', '?', '。', '！', '？']);
// Closing quotes and brackets right after a sentence mark belong to that
// sentence; left to the next chunk they would be read as a stray sound.
const closers = new Set(['"', '\'', '”', '’', '»', ')', ']', '）', '」', '』']);
const space = /\s/u;
// A chunk of marks, closers and spaces alone has nothing to say.
const speakable = /[^\s.!?。！？"'”’»)\]）」』]/u;

function cutLine(points, limit, out) {
  let start = 0;
  while (start < points.length) {
    while (start < points.length && space.test(points[start])) start++;
    if (start >= points.length) break;
    const end = Math.min(points.length, start + limit);
    let stop = -1;
    for (let i = start; i < end; i++) {
      if (marks.has(points[i])) {
        stop = i + 1;
        while (stop < end && marks.has(points[stop])) stop++;
        while (stop < end && closers.has(points[stop])) stop++;
        break;
      }
    }
    let next;
    if (stop > 0) {
      next = stop;
    } else if (points.length - start <= limit) {
      stop = next = points.length;
    } else {
      // Too long for one chunk: end at the last space the limit allows, which
      // may be the one right after it; a run without any is cut hard.
      let gap = -1;
      for (let i = Math.min(end, points.length - 1); i > start; i--) {
        if (space.test(points[i])) {
          gap = i;
          break;
        }
      }
      if (gap > 0) {
        stop = gap;
        next = gap + 1;
      } else {
        stop = next = end;
      }
    }
    const text = points.slice(start, stop).join('').trim();
    if (speakable.test(text)) out.push(text);
    start = next;
  }
}

/** `text` in chunks of at most `limit` code points; line breaks always end a chunk. */
export function chunkText(text, limit = CHUNK_MAX) {
  const out = [];
  for (const line of String(text).split(/\r\n|[\n\r\u2028\u2029]/)) cutLine(Array.from(line), limit, out);
  return out;
}

/**
 * The chunks of scene `s` of `source`: its opening passage, then its script
 * lines, blank ones skipped. A cast member's line starts with their name and
 * carries their cloud voice; `resolve` fills in the reader's name.
 */
export function sceneChunks(source, s, resolve = (text) => text) {
  const cast = new Map((Array.isArray(source.characters) ? source.characters : []).map((c) => [c.id, c]));
  const lines = [{ speaker: s.speaker, text: s.dialogue }, ...(Array.isArray(s.lines) ? s.lines : [])];
  const chunks = [];
  for (const line of lines) {
    if (typeof line?.text !== 'string' || !line.text.trim()) continue;
    const member = line.speaker ? cast.get(line.speaker) : undefined;
    const said = resolve((member ? `${member.name}. ` : '') + line.text.trim());
    for (const text of chunkText(said)) chunks.push(member?.voice ? { text, voice: member.voice } : { text });
  }
  return chunks;
}

/**
 * Cloud requests for `chunks` in order: each chunk in its own voice or else
 * `readerVoice`; neighbours of one voice are joined by a space while the batch
 * stays within `max` code units. A chunk is never split.
 */
export function batchChunks(chunks, readerVoice, max = BATCH_MAX) {
  const batches = [];
  for (const chunk of chunks) {
    const voice = chunk.voice || readerVoice;
    const last = batches[batches.length - 1];
    if (last && last.voice === voice && last.text.length + 1 + chunk.text.length <= max) last.text += ' ' + chunk.text;
    else batches.push({ voice, text: chunk.text });
  }
  return batches;
}
