// The shelf stories' printed landscapes and their cast portraits, painted on a
// canvas when asked. Runs at every page load, so each picture is a few dozen
// plain fills.

const PRINT_W = 960;
const PRINT_H = 420;
const PRINT_QUALITY = 0.87;
const PORTRAIT_SIZE = 128;

function canvas(width, height) {
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  return c;
}

// The four drawing steps a print is made of.
function painter(ctx) {
  return {
    rect(color, x, y, w, h) {
      ctx.fillStyle = color;
      ctx.fillRect(x, y, w, h);
    },
    disc(color, x, y, r) {
      ctx.fillStyle = color;
      ctx.beginPath();
      ctx.arc(x, y, r, 0, Math.PI * 2);
      ctx.fill();
    },
    polygon(color, points) {
      ctx.fillStyle = color;
      ctx.beginPath();
      for (const [x, y] of points) ctx.lineTo(x, y);
      ctx.closePath();
      ctx.fill();
    },
    polyline(color, width, points) {
      ctx.strokeStyle = color;
      ctx.lineWidth = width;
      ctx.beginPath();
      for (const [x, y] of points) ctx.lineTo(x, y);
      ctx.stroke();
    },
  };
}

function rooftops(ctx, draw) {
  for (let i = 0; i < 22; i++) {
    const x = 47 * i - 6;
    const top = 180 + 40 * Math.sin(6.7 * i) + 12 * (i % 3);
    draw.rect('#836d87', x, top, 42, 310 - top);
    for (let j = 0; j < 3; j++) draw.rect('#e9af91', x + 10 * j + 5, top + 13, 4, 8);
  }
  draw.polygon('#3a415b', [[0, 288], [155, 256], [286, 280], [468, 246], [672, 286], [784, 228], [960, 260], [960, 420], [0, 420]]);
  draw.rect('#262f43', 64, 300, 390, 130);
  draw.rect('#414054', 45, 287, 433, 16);
  draw.polygon('#313648', [[30, 287], [146, 225], [382, 225], [493, 287]]);
  draw.rect('#c68b71', 195, 239, 64, 44);
  draw.rect('#fcce93', 200, 244, 54, 32);
  draw.rect('#313648', 224, 241, 5, 40);
  for (const [x, h] of [[714, 217], [802, 136]]) {
    draw.polyline('#263049', 5, [[x - 30, 377], [x, 377 - h], [x + 30, 377]]);
    for (let j = 0; j < 5; j++) {
      const t = (j + 1) / 6;
      draw.polyline('#393c54', 3, [[x - 30 * t, 377 - h + h * t], [x + 30 * (t + 0.1), 377 - h + h * (t + 0.1)]]);
    }
    draw.polyline('#263049', 3, [[x, 389 - h], [x, 352 - h]]);
    draw.disc('#fbd89d', x, 352 - h, 4);
  }
  ctx.strokeStyle = '#ffe5c1';
  ctx.lineWidth = 2;
  for (let i = 0; i < 3; i++) {
    ctx.beginPath();
    ctx.arc(714, 135, 15 + 13 * i, -1.17, -0.15);
    ctx.stroke();
  }
  draw.polygon('#1e283b', [[0, 371], [263, 354], [458, 380], [772, 342], [960, 363], [960, 420], [0, 420]]);
}

function coast(ctx, draw) {
  draw.polygon('#426d76', [[0, 212], [106, 180], [250, 204], [425, 150], [576, 210], [727, 177], [960, 208], [960, 244], [0, 244]]);
  draw.rect('#377c84', 0, 219, 960, 201);
  for (let i = 0; i < 38; i++) {
    const x = (137 * i) % 965;
    const y = 229 + ((29 * i) % 150);
    draw.polyline(i % 4 === 0 ? '#e8d5a8' : '#73a9a4', 2, [[x, y], [x + 14 + (i % 39), y]]);
  }
  draw.polygon('#294f59', [[0, 265], [65, 238], [158, 278], [250, 307], [171, 330], [0, 341]]);
  draw.polygon('#213d49', [[960, 230], [847, 214], [742, 239], [714, 274], [590, 293], [663, 333], [960, 348]]);
  draw.polygon('#172f3a', [[0, 420], [0, 358], [91, 320], [188, 339], [284, 330], [360, 362], [475, 376], [622, 350], [708, 317], [836, 340], [960, 302], [960, 420]]);
  for (const [x, y, r] of [[180, 373, 57], [728, 361, 37], [434, 395, 22]]) {
    ctx.fillStyle = '#528b8c';
    ctx.beginPath();
    ctx.ellipse(x, y, r, 0.18 * r, -0.08, 0, Math.PI * 2);
    ctx.fill();
    draw.polyline('#d2d4ad', 2, [[x - 0.55 * r, y], [x + 0.3 * r, y - 2]]);
  }
  draw.polygon('#e6cf9d', [[757, 233], [766, 161], [779, 161], [790, 234]]);
  draw.rect('#253f48', 764, 152, 18, 12);
  draw.rect('#ffe3a5', 768, 152, 10, 10);
  draw.polygon('#253f48', [[760, 152], [773, 143], [786, 152]]);
}

// A 960 × 420 landscape: "radio" is a rooftop town with masts, any other kind a
// coast with a lighthouse; dawn lowers the sun and warms the sky.
export function starterPrint(kind, dawn) {
  const c = canvas(PRINT_W, PRINT_H);
  const ctx = c.getContext('2d');
  const draw = painter(ctx);
  const radio = kind === 'radio';
  const sky = ctx.createLinearGradient(0, 0, 0, 310);
  if (radio) {
    sky.addColorStop(0, dawn ? '#ac676a' : '#303f71');
    sky.addColorStop(1, '#f6b081');
  } else {
    sky.addColorStop(0, dawn ? '#80c5c2' : '#1e435b');
    sky.addColorStop(1, dawn ? '#f5dfad' : '#80b7b1');
  }
  ctx.fillStyle = sky;
  ctx.fillRect(0, 0, PRINT_W, PRINT_H);
  const sunY = dawn ? 158 : 100;
  if (radio) {
    draw.disc('#ffe0a5', 650, sunY, 70);
    rooftops(ctx, draw);
  } else {
    draw.disc('#f8e4bc', 310, sunY, 42);
    coast(ctx, draw);
  }
  return c.toDataURL('image/jpeg', PRINT_QUALITY);
}

const PORTRAIT_COLORS = [
  { background: '#f0b1a1', hair: '#242d44', skin: '#e8aa87', clothes: '#627d9b' },
  { background: '#96c2bc', hair: '#443746', skin: '#ad7559', clothes: '#d8ab67' },
];

// A 128 × 128 face: the first kind has a fringe and a hair clip, the second curls.
export function radioPortrait(second) {
  const c = canvas(PORTRAIT_SIZE, PORTRAIT_SIZE);
  const ctx = c.getContext('2d');
  const colors = PORTRAIT_COLORS[second ? 1 : 0];
  const oval = (color, x, y, rx, ry) => {
    ctx.fillStyle = color;
    ctx.beginPath();
    ctx.ellipse(x, y, rx, ry, 0, 0, Math.PI * 2);
    ctx.fill();
  };
  ctx.fillStyle = colors.background;
  ctx.fillRect(0, 0, PORTRAIT_SIZE, PORTRAIT_SIZE);
  oval(colors.hair, 63, 58, 36, 44);
  oval(colors.clothes, 65, 132, 48, 40);
  oval(colors.skin, 65, 67, 29, 35);
  oval(colors.hair, 64, 42, 31, 13);
  oval(colors.hair, 39, 56, 7, 19);
  if (second) {
    for (let i = 0; i < 7; i++) oval(colors.hair, 35 + 9 * i, 40 - 9 * Math.sin(i / 2), 10, 11);
  } else {
    oval(colors.hair, 47, 46, 17, 11);
    oval('#f2c98e', 41, 52, 7, 2);
  }
  for (const x of [53, 78]) {
    oval('#fff4da', x, 67, 6, 4);
    oval('#313442', x, 67, 3, 4);
    oval('#fff', x + 1, 66, 1, 1);
  }
  ctx.strokeStyle = '#844e48';
  ctx.lineWidth = 2;
  ctx.beginPath();
  ctx.arc(65, 80, 8, 0.25, 2.7);
  ctx.stroke();
  return c.toDataURL('image/png');
}
