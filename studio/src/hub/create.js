// Create: a story or an animation, or a project file from the device.
import { $, el, btn, icon, pic, heading, labelLine } from '../shell/dom.js';
import { navigate } from '../shell/nav.js';
import { starters } from '../starters/index.js';
import { deskArt } from '../starters/media.js';
import { paint } from '../desk/paint.js';

// The animation card shows frame 8 of the starter's first episode.
const ANIMATION_FRAME = 7;

let animationArt = '';

// Painted once, then shown as a picture like the story card's, so both crop alike.
function animationPicture() {
  if (!animationArt) {
    const canvas = el('canvas');
    canvas.width = 640;
    canvas.height = 360;
    paint(canvas, starters.starterAnimation.scenes[0], ANIMATION_FRAME);
    animationArt = canvas.toDataURL('image/jpeg', 0.9);
  }
  return pic(animationArt, 'type-art');
}

function typeCard(picture, label, glyph, title, description, dest) {
  const card = el('button', 'type-card');
  card.type = 'button';
  const text = el('span', 'type-text');
  text.append(labelLine(label, glyph), el('strong', 'type-heading', title), el('span', 'muted', description));
  card.append(picture, text, icon('next'));
  card.addEventListener('click', () => navigate(dest));
  return card;
}

export function createPage(view) {
  heading(view, 'Create', 'Choose what you want to make.');
  const grid = el('div', 'type-grid');
  grid.append(
    typeCard(pic(deskArt, 'type-art'), 'Story', 'branch', 'Interactive story',
      'Connect illustrated scenes with choices and different endings.', 'Story writing'),
    typeCard(animationPicture(), 'Animation', 'frames', 'Frame-by-frame animation',
      'Draw a frame, duplicate it and bring your character to life.', 'Animations'),
  );
  // A chosen file is confirmed and then added by the project file wiring.
  view.append(grid, btn('Import an Ovalune project', () => $('openFile').click(), 'soft import-project', 'folder'));
}
