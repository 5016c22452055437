// Frame times of an exported film. A GIF counts in hundredths of a second, so
// each frame ends at its true end rounded to the nearest hundredth: the error
// of one frame is carried into the next and the whole film keeps its length.
// Pure, so node tests it directly.

// Browsers show a GIF delay under 2 hundredths as a tenth of a second.
export const GIF_SHORTEST = 2;
// The largest delay one GIF frame can carry, in hundredths.
export const GIF_LONGEST = 65535;

// Delays in hundredths of a second for frames lasting `ms` milliseconds each.
export function gifDelays(ms) {
  const delays = [];
  let end = 0;
  let written = 0;
  for (const length of ms) {
    end += length;
    const delay = Math.max(GIF_SHORTEST, Math.round(end / 10) - written);
    delays.push(delay);
    written += delay;
  }
  return delays;
}

// A delay split into pieces a GIF frame can carry (a long frame repeats).
export function delayPieces(delay) {
  const pieces = [];
  let left = delay;
  while (left > GIF_LONGEST) {
    // The last piece is kept at least as long as browsers honour.
    const piece = left - GIF_LONGEST >= GIF_SHORTEST ? GIF_LONGEST : GIF_LONGEST - GIF_SHORTEST;
    pieces.push(piece);
    left -= piece;
  }
  pieces.push(left);
  return pieces;
}
