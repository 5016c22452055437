// The decoded-picture cache that painting reads, and the loading of a work's pictures
// into it before the work is shown. Touches the page only when a picture is decoded.

// Picture source (a data URL, or "sample" for the built-in cover) -> image element or canvas.
export const images = new Map();

// Decodes still in flight, so two works sharing a picture decode it once.
const pending = new Map();
let sampleSource = null;

// The built-in cover picture arrives with the starter works; until then "sample"
// backgrounds are painted without it.
export function setSampleSource(url) {
  if (url !== sampleSource) images.delete('sample');
  sampleSource = url;
}

// Decodes a picture without caching it, for sources that live only briefly (object URLs).
export function decodeImage(url) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => (img.naturalWidth > 0 && img.naturalHeight > 0
      ? resolve(img)
      : reject(new Error('The picture has no size.')));
    img.onerror = () => reject(new Error('The picture could not be decoded.'));
    img.src = url;
  });
}

// Resolves with the decoded picture for src, decoding it once and keeping it in `images`.
export function loadImage(src) {
  if (images.has(src)) return Promise.resolve(images.get(src));
  if (pending.has(src)) return pending.get(src);
  const url = src === 'sample' ? sampleSource : src;
  if (!url) return Promise.reject(new Error('The built-in cover picture is not available.'));
  const job = decodeImage(url).then(
    (img) => { pending.delete(src); images.set(src, img); return img; },
    (err) => { pending.delete(src); throw err; });
  pending.set(src, job);
  return job;
}

// Loads every picture the work needs: all backgrounds and frame pictures, or with
// coversOnly the backgrounds and each scene's first frame picture (what a cover shows).
// Fails as soon as one picture fails; the ones already decoded stay cached.
// Pictures whose loading starts together.
const PREPARE_AT_ONCE = 8;

export async function prepare(project, coversOnly = false) {
  const sources = new Set();
  for (const s of project.scenes) {
    if (s.bg && (s.bg !== 'sample' || sampleSource)) sources.add(s.bg);
    const media = Array.isArray(s.frameMedia) ? s.frameMedia : [];
    for (const m of coversOnly ? media.slice(0, 1) : media) if (m) sources.add(m.src);
  }
  // A few at a time: the browser reads each data URL as its source is set, and
  // a hundred pictures set at once would hold the page for a quarter second.
  const missing = [...sources].filter((src) => !images.has(src));
  for (let at = 0; at < missing.length; at += PREPARE_AT_ONCE) {
    await Promise.all(missing.slice(at, at + PREPARE_AT_ONCE).map(loadImage));
  }
}

// Trims the cache before `keep` opens in the editor: every library work keeps its
// cover pictures (backgrounds and each scene's first frame picture), `keep` keeps
// all of its pictures, and the built-in cover stays. Full decoded frames thus stay
// in memory only for the work in use.
export function releaseFrameImages(keep, libraryWorks = []) {
  const retain = new Set(['sample']);
  for (const work of libraryWorks) {
    for (const s of work?.scenes ?? []) {
      if (s.bg) retain.add(s.bg);
      const first = Array.isArray(s.frameMedia) ? s.frameMedia[0] : null;
      if (first) retain.add(first.src);
    }
  }
  for (const s of keep?.scenes ?? []) {
    if (s.bg) retain.add(s.bg);
    for (const m of Array.isArray(s.frameMedia) ? s.frameMedia : []) if (m) retain.add(m.src);
  }
  for (const src of [...images.keys()]) if (!retain.has(src)) images.delete(src);
}
