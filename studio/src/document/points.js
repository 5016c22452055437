// A stroke's points as the open work keeps them in memory: one Float64Array
// per frame holds every point of its strokes as x, y pairs, and each stroke
// holds a view of its own run. A long animation is then a few objects per
// stroke instead of one per point, so reading it back does not keep the
// browser's collector copying hundreds of thousands of small arrays. Numbers
// keep every bit, and a stroke is written out as the [[x, y], ...] it was read
// from. Pure, so node tests it directly.

export class Points {
  constructor(data, length) {
    // Own fields only: a copy handed to a worker keeps them.
    this.data = data;
    this.length = length;
  }

  toJSON() {
    const out = new Array(this.length);
    for (let i = 0; i < this.length; i++) out[i] = [this.data[2 * i], this.data[2 * i + 1]];
    return out;
  }
}

// A point of a stroke as files hold it: two finite numbers.
export const validPoint = (pt) => Array.isArray(pt) && pt.length === 2 && Number.isFinite(pt[0]) && Number.isFinite(pt[1]);

// Compacts the points of a frame's strokes in place. A stroke whose points are
// not all pairs of numbers keeps them as they are, for validation to judge.
export function compactFrame(frame) {
  if (!Array.isArray(frame)) return frame;
  const lines = frame.filter((line) => Array.isArray(line?.points) && line.points.length && line.points.every(validPoint));
  const data = new Float64Array(2 * lines.reduce((n, line) => n + line.points.length, 0));
  let at = 0;
  for (const line of lines) {
    const start = at;
    for (const [x, y] of line.points) {
      data[at++] = x;
      data[at++] = y;
    }
    line.points = new Points(data.subarray(start, at), line.points.length);
  }
  return frame;
}

// Point i of a stroke's points in either form: [[x, y], ...] or compact (also
// as a worker receives it, a plain object with the same fields).
export function pointReader(pts) {
  const { data } = pts;
  return data ? [(i) => data[2 * i], (i) => data[2 * i + 1]] : [(i) => pts[i][0], (i) => pts[i][1]];
}

// Compact points that hold only finite numbers, two per point.
export function validCompact(pts) {
  return pts instanceof Points && pts.data instanceof Float64Array && pts.data.length === 2 * pts.length
    && pts.data.every(Number.isFinite);
}
