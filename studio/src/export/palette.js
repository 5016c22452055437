// A GIF's colours: one palette of at most 256 colours per episode, cut from
// pixels sampled across its frames (median cut), and a fast mapping of a
// frame's pixels onto it through a cache of 15-bit colours. Pure, so it runs
// anywhere typed arrays do.

const COLORS = 256;
// Samples taken from each painted frame when the palette is made.
export const SAMPLES_PER_FRAME = 2500;

// Every step-th pixel of an RGBA picture, as packed RGB triples.
export function samplePixels(rgba, count = SAMPLES_PER_FRAME) {
  const pixels = rgba.length / 4;
  const step = Math.max(1, Math.floor(pixels / count));
  const out = new Uint8Array(Math.ceil(pixels / step) * 3);
  let o = 0;
  for (let p = 0; p < pixels; p += step) {
    out[o++] = rgba[p * 4];
    out[o++] = rgba[p * 4 + 1];
    out[o++] = rgba[p * 4 + 2];
  }
  return out.subarray(0, o);
}

function boxOf(samples, members) {
  const low = [255, 255, 255];
  const high = [0, 0, 0];
  for (const m of members) {
    for (let c = 0; c < 3; c++) {
      const v = samples[m * 3 + c];
      if (v < low[c]) low[c] = v;
      if (v > high[c]) high[c] = v;
    }
  }
  const ranges = high.map((h, c) => h - low[c]);
  const channel = ranges.indexOf(Math.max(...ranges));
  return { members, channel, range: ranges[channel] };
}

// Median cut: the box with the widest spread (weighted by its pixels) splits
// at its median until there are enough colours or nothing left to split.
export function makePalette(samples, colors = COLORS) {
  const count = samples.length / 3;
  if (!count) return [[0, 0, 0]];
  let boxes = [boxOf(samples, Uint32Array.from({ length: count }, (_, i) => i))];
  while (boxes.length < colors) {
    let pick = -1;
    let best = 0;
    boxes.forEach((box, i) => {
      const score = box.range * Math.sqrt(box.members.length);
      if (box.members.length > 1 && box.range > 0 && score > best) {
        best = score;
        pick = i;
      }
    });
    if (pick < 0) break;
    const { members, channel } = boxes[pick];
    const sorted = members.slice().sort((a, b) => samples[a * 3 + channel] - samples[b * 3 + channel]);
    const half = sorted.length >> 1;
    boxes.splice(pick, 1, boxOf(samples, sorted.subarray(0, half)), boxOf(samples, sorted.subarray(half)));
  }
  boxes = boxes.filter((box) => box.members.length);
  return boxes.map(({ members }) => {
    const sum = [0, 0, 0];
    for (const m of members) for (let c = 0; c < 3; c++) sum[c] += samples[m * 3 + c];
    return sum.map((s) => Math.round(s / members.length));
  });
}

// The palette index of an RGB colour. Each 15-bit colour finds its nearest
// palette entry once; later frames of the same palette mostly hit the cache.
export function paletteMapper(palette) {
  const cache = new Int16Array(32768).fill(-1);
  const flat = palette.flat();
  function nearest(r, g, b) {
    let best = 0;
    let bestDistance = Infinity;
    for (let i = 0; i < flat.length; i += 3) {
      const dr = flat[i] - r;
      const dg = flat[i + 1] - g;
      const db = flat[i + 2] - b;
      const d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = i / 3;
      }
    }
    return best;
  }
  return (r, g, b) => {
    const key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    let found = cache[key];
    if (found < 0) {
      // The centre of the 15-bit cell stands for every colour in it.
      found = nearest((r & 0xf8) | 4, (g & 0xf8) | 4, (b & 0xf8) | 4);
      cache[key] = found;
    }
    return found;
  };
}
