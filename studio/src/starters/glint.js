// The four-pointed sparkle the starter works are drawn with. Pure data.

const SPARKLE = '#fff4c9';

// One brush stroke round a sparkle of radius r centred on (x, y).
export function glint(x, y, r) {
  return {
    tool: 'brush',
    color: SPARKLE,
    size: 2.4,
    points: [
      [x, y - r], [x + 2, y - 2], [x + 0.7 * r, y], [x + 2, y + 1],
      [x, y + r], [x - 2, y + 1], [x - 0.7 * r, y], [x - 2, y - 2],
      [x, y - r],
    ],
  };
}
