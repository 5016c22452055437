// A work as device storage keeps it: the document without its frames (the head),
// and every frame's strokes and picture as JSON text of its own. An edit then
// serialises only the frames it changed, and opening parses a long animation a
// few frames at a time. Pure, so node tests it directly.

// Stands in the head for a scene's frames and frame pictures, so their key keeps
// its place in the scene when the work is put together again.
const HOLE = 0;

/**
 * Keeps the text of every frame it has serialised or read, so packing a work
 * again costs only the frames that changed since. Frames change only at their
 * end (strokes are appended, undone, redone), so a frame whose length and last
 * stroke are unchanged still has its text.
 */
export function createPacker() {
  // strokes array -> { length, last, text }
  const frameTexts = new WeakMap();
  // frame picture entry -> { src, ms, text }
  const mediaTexts = new WeakMap();

  function frameText(frame) {
    const kept = frameTexts.get(frame);
    const last = frame[frame.length - 1];
    if (kept && kept.length === frame.length && kept.last === last) return kept.text;
    const text = JSON.stringify(frame);
    frameTexts.set(frame, { length: frame.length, last, text });
    return text;
  }

  function mediaText(media) {
    if (media === null || typeof media !== 'object') return JSON.stringify(media ?? null);
    const kept = mediaTexts.get(media);
    if (kept && kept.src === media.src && kept.ms === media.ms && kept.keys === Object.keys(media).length) return kept.text;
    const text = JSON.stringify(media);
    mediaTexts.set(media, { src: media.src, ms: media.ms, keys: Object.keys(media).length, text });
    return text;
  }

  return {
    // { head, frames: [[text per frame] per scene], media: [[text per frame] or null per scene] }
    pack(project) {
      const scenes = new Set(project.scenes);
      const head = JSON.stringify(project, function holes(key, value) {
        if (scenes.has(this) && (key === 'frames' || (key === 'frameMedia' && Array.isArray(value)))) return HOLE;
        return value;
      });
      return {
        head,
        frames: project.scenes.map((s) => s.frames.map(frameText)),
        media: project.scenes.map((s) => (Array.isArray(s.frameMedia) ? s.frameMedia.map(mediaText) : null)),
      };
    },
    // A frame read back from its text keeps that text, so the next pack is cheap.
    remember(frame, text) {
      frameTexts.set(frame, { length: frame.length, last: frame[frame.length - 1], text });
    },
    rememberMedia(media, text) {
      if (media !== null && typeof media === 'object') {
        mediaTexts.set(media, { src: media.src, ms: media.ms, keys: Object.keys(media).length, text });
      }
    },
  };
}

const isPacked = (body) => Boolean(body) && typeof body.head === 'string'
  && Array.isArray(body.frames) && Array.isArray(body.media);

/**
 * Puts a packed work together again, one frame per step: drive it to the end,
 * pausing between steps to keep the page responsive. Its result is the Project;
 * it throws when the stored parts do not fit together.
 */
export function* unpacking(body, packer = null) {
  if (!isPacked(body)) throw new Error('The stored work is incomplete.');
  const project = JSON.parse(body.head);
  if (!project || !Array.isArray(project.scenes) || project.scenes.length !== body.frames.length) {
    throw new Error('The stored work is incomplete.');
  }
  for (const [i, scene] of project.scenes.entries()) {
    const texts = body.frames[i];
    if (!Array.isArray(texts) || scene.frames !== HOLE) throw new Error('The stored work is incomplete.');
    scene.frames = new Array(texts.length);
    for (const [j, text] of texts.entries()) {
      const frame = JSON.parse(text);
      scene.frames[j] = frame;
      packer?.remember(frame, text);
      yield;
    }
    const media = body.media[i];
    if (Array.isArray(media)) {
      scene.frameMedia = media.map((text) => {
        const entry = JSON.parse(text);
        packer?.rememberMedia(entry, text);
        return entry;
      });
      yield;
    }
  }
  return project;
}

export function unpack(body, packer = null) {
  const steps = unpacking(body, packer);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

// The size of a packed work in UTF-16 units, about what storing it costs.
export function packedSize(body) {
  let size = body.head.length;
  for (const scene of body.frames) for (const text of scene) size += text.length;
  for (const scene of body.media) for (const text of scene ?? []) size += text.length;
  return size;
}

// Just what a work's cover shows: its first scene with the first frame only.
export function firstFrame(body) {
  if (!isPacked(body) || !Array.isArray(body.frames[0]) || !body.frames[0].length) {
    throw new Error('The stored work is incomplete.');
  }
  const project = JSON.parse(body.head);
  const scene = project?.scenes?.[0];
  if (!scene) throw new Error('The stored work is incomplete.');
  scene.frames = [JSON.parse(body.frames[0][0])];
  const media = body.media[0];
  if (Array.isArray(media)) scene.frameMedia = [JSON.parse(media[0])];
  return { ...project, scenes: [scene] };
}
