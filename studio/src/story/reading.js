// The reading page of the story player: the work's title in a sticky mast, the
// scene's heading, picture and script, the reader's name that stories address
// them by, and the bookmark of where this reader is in each story.
import { $, el, btn, field } from '../shell/dom.js';
import { onLeave } from '../shell/hooks.js';
import { toast } from '../shell/notices.js';
import { readLocal, writeLocal } from '../shell/local.js';
import { store, ownerKey } from '../shell/storage.js';
import { hasFramePictures } from '../desk/paint.js';
import { displayDialogue } from './script.js';
import { storyKey } from './keys.js';
import { trimPlace } from './routes.js';

const NAME_MAX = 40;
// A scroll pause this long saves the bookmark.
const PLACE_DELAY = 180;

// The bookmark being kept: { key, scene, trail, routes }, or null.
let readingPlace = null;
let placeTimer = 0;

export function readerAlias() {
  const owner = ownerKey();
  const stored = readLocal('reading-name.' + owner, '');
  if (typeof stored === 'string' && stored) return stored;
  const profileName = store.profile?.name;
  if (owner !== 'device' && typeof profileName === 'string' && profileName) return profileName;
  return 'Reader';
}

// Literal replacement: "$&" or "$1" in a name stays as typed.
export function readerText(text) {
  return text.split('[name]').join(readerAlias());
}

// `rename(offset)` shows the page again with the new name, at the same scroll offset.
export function readerIdentity(rename) {
  const box = el('details', 'reader-identity');
  box.append(el('summary', '', 'Reader name'));
  const form = el('form', 'reader-name-form');
  const { wrap, input } = field('Name used in stories', readerAlias());
  input.maxLength = NAME_MAX;
  input.autocomplete = 'off';
  const submit = btn('Use name', null, 'primary');
  submit.type = 'submit';
  form.append(wrap, submit);
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const offset = $('modal').scrollTop;
    try {
      writeLocal('reading-name.' + ownerKey(), input.value.trim());
    } catch {
      toast('Your reading name could not be saved.');
      return;
    }
    rename(offset);
  });
  box.append(form);
  return box;
}

function hasPicture(s) {
  return Boolean(s.bg) || s.frames.some((frame) => frame.length > 0) || hasFramePictures(s);
}

// Lays the scene of `project` out in the dialog body; `actions` are the player's
// answers to the reader tools: rename(offset) and storyboard().
export function readingLayout(body, project, scene, canvas, actions) {
  const head = body.querySelector('.dialog-head');
  head.classList.add('reader-mast');
  head.querySelector('h2').textContent = project.title;
  const tools = el('div', 'reader-tools');
  tools.append(readerIdentity(actions.rename), btn('Storyboard', actions.storyboard, 'soft', 'branch'));
  head.lastElementChild.before(tools);

  const column = el('article', 'reader-column');
  const heading = el('header', 'reader-heading');
  const label = scene.ending ? 'Ending' : 'Scene ' + (project.scenes.indexOf(scene) + 1);
  heading.append(el('p', 'reader-kicker', label), el('h1', '', readerText(scene.name)));
  column.append(heading);
  if (hasPicture(scene)) column.append(canvas);
  const prose = el('section', 'reader-prose');
  displayDialogue(prose, project, scene, readerText);
  column.append(prose);
  body.append(column);
  return column;
}

export function bookmarkKey(source) {
  const key = storyKey(source);
  return key ? 'read-place.' + JSON.stringify([ownerKey(), key]) : '';
}

export function getPlace(source) {
  const key = bookmarkKey(source);
  return key ? trimPlace(source, readLocal(key, null)) : null;
}

// The page now shows `scene` of `source`, reached through the scenes of `trail`
// along `routes`: it becomes the bookmark, and the story the one last read.
export function markReadingPage(source, scene, trail, routes, offset) {
  $('modal').scrollTop = offset;
  const key = bookmarkKey(source);
  if (!key) return;
  readingPlace = {
    key,
    scene: scene.id,
    trail: trail.map((s) => s.id),
    routes: [...routes],
  };
  flushReadingPlace();
  try {
    writeLocal('recent-story.' + ownerKey(), { id: storyKey(source), title: source.title });
  } catch {
    // Only Home's shelf misses it; the reading itself goes on.
  }
}

export function flushReadingPlace() {
  clearTimeout(placeTimer);
  placeTimer = 0;
  if (!readingPlace) return;
  const { key, scene, trail, routes } = readingPlace;
  try {
    writeLocal(key, { scene, trail, routes, offset: $('modal').scrollTop });
  } catch {
    toast('Your reading place could not be saved on this device.');
  }
}

export function leaveReadingPage() {
  flushReadingPlace();
  readingPlace = null;
}

export function wireReading() {
  $('modal').addEventListener('scroll', () => {
    if (!readingPlace) return;
    clearTimeout(placeTimer);
    placeTimer = setTimeout(flushReadingPlace, PLACE_DELAY);
  });
  // Before the content is replaced or closed, the page being left is saved.
  onLeave(['dialog', 'dismiss', 'closed'], leaveReadingPage);
  onLeave(['hidden', 'pagehide'], flushReadingPlace);
}
