// What a GIF frame has to carry: the smallest rectangle holding every pixel
// that differs from the frame before, with the pixels inside it that did not
// change made clear so the one beneath shows through. Runs of clear pixels
// compress to almost nothing, most frames of an animation change little, and
// only the changed pixels need their palette colour looked up.
// Pure, so node tests it directly.

// `previous`, `current`: one number per pixel of two frames `width` wide (RGBA
// words). `colour(p)`: the palette index of pixel p of the current frame.
// Returns { x, y, width, height, index } or null when nothing changed.
export function changedRegion(previous, current, width, height, clear, colour) {
  let top = -1;
  let bottom = -1;
  let left = width;
  let right = -1;
  for (let y = 0; y < height; y++) {
    const row = y * width;
    let first = -1;
    for (let x = 0; x < width; x++) {
      if (previous[row + x] !== current[row + x]) {
        first = x;
        break;
      }
    }
    if (first < 0) continue;
    let last = width - 1;
    while (previous[row + last] === current[row + last]) last--;
    if (top < 0) top = y;
    bottom = y;
    if (first < left) left = first;
    if (last > right) right = last;
  }
  if (top < 0) return null;
  const w = right - left + 1;
  const h = bottom - top + 1;
  const index = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    const from = (top + y) * width + left;
    for (let x = 0; x < w; x++) {
      const p = from + x;
      index[y * w + x] = current[p] === previous[p] ? clear : colour(p);
    }
  }
  return { x: left, y: top, width: w, height: h, index };
}
