// The story file's player and reading page: one scene at a time with its
// picture and script, the choices the route's memories unlock, "Back" and
// "Restart story", the reader's name, the bookmark kept as the reader scrolls
// and leaves, and the scenes and routes found, for the storyboard.
import { $, el, btn, field } from '../shell/dom.js';
import { dialog } from '../shell/dialog.js';
import { onLeave } from '../shell/hooks.js';
import { toast } from '../shell/notices.js';
import { frameDelay, W, H } from '../document/project.js';
import { displayDialogue } from '../story/script.js';
import { trimPlace } from '../story/routes.js';
import { choicesBlock, historyBlock } from '../story/play-controls.js';
import { paint, hasPicture } from './paint.js';
import { readKept, writeKept, placeKey, boardKey, nameKey } from './keep.js';
import { showStoryboard } from './board.js';

const NAME_MAX = 40;
// A scroll pause this long saves the bookmark.
const PLACE_DELAY = 180;

export const player = {
  playbackProject: null,
  playerScene: null,
  history: [],
  runRoutes: [],
  playerTimer: 0,
  discoveries: { nodes: new Set(), routes: new Set() },
};

// The bookmark being kept, or null while no reading page shows.
let readingPlace = null;
let placeTimer = 0;

export function readerAlias() {
  const stored = readKept(nameKey(), '');
  return typeof stored === 'string' && stored ? stored : 'Reader';
}

// Literal replacement: "$&" or "$1" in a name stays as typed.
export function readerText(text) {
  return text.split('[name]').join(readerAlias());
}

const strings = (value) => (Array.isArray(value) ? value.filter((v) => typeof v === 'string') : []);

function startDiscoveries() {
  const stored = readKept(boardKey(), {});
  player.discoveries = { nodes: new Set(strings(stored?.nodes)), routes: new Set(strings(stored?.routes)) };
}

function discover(set, value) {
  if (set.has(value)) return;
  set.add(value);
  const { discoveries } = player;
  try {
    // Another tab of the same file may have found more meanwhile; keep both.
    const stored = readKept(boardKey(), {});
    for (const id of strings(stored?.nodes)) discoveries.nodes.add(id);
    for (const route of strings(stored?.routes)) discoveries.routes.add(route);
    writeKept(boardKey(), { nodes: [...discoveries.nodes], routes: [...discoveries.routes] });
  } catch {
    toast('Storyboard progress is available for this visit.');
  }
}

/** The saved place of the story, trimmed to the part of its route that exists, or null. */
export function savedPlace(source) {
  return trimPlace(source, readKept(placeKey(), null));
}

export function beginPlay(s, source, resume = true) {
  leaveReadingPage();
  player.playbackProject = source;
  player.history = [];
  player.runRoutes = [];
  startDiscoveries();
  const place = resume ? savedPlace(source) : null;
  if (place) {
    player.history = place.trail;
    player.runRoutes = place.routes;
    showPlayer(place.scene, place.offset);
    return;
  }
  showPlayer(s, 0);
}

export function stopPlayerTimer() {
  clearTimeout(player.playerTimer);
  player.playerTimer = 0;
}

function cycleFrames(canvas, s) {
  let i = 0;
  const next = () => {
    player.playerTimer = setTimeout(() => {
      if (!canvas.isConnected || player.playerScene !== s) return;
      i = (i + 1) % s.frames.length;
      paint(canvas, s, i);
      next();
    }, frameDelay(s, i));
  };
  next();
}

function readerIdentity(s) {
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
      writeKept(nameKey(), input.value.trim());
    } catch {
      toast('Your reading name could not be saved.');
      return;
    }
    showPlayer(s, offset);
  });
  box.append(form);
  return box;
}

function readingLayout(body, source, s, canvas) {
  const head = body.querySelector('.dialog-head');
  head.classList.add('reader-mast');
  head.querySelector('h2').textContent = source.title;
  const tools = el('div', 'reader-tools');
  tools.append(readerIdentity(s), btn('Storyboard', () => showStoryboard(player, showPlayer, readerText), 'soft', 'branch'));
  head.lastElementChild.before(tools);

  const column = el('article', 'reader-column');
  const heading = el('header', 'reader-heading');
  const label = s.ending ? 'Ending' : 'Scene ' + (source.scenes.indexOf(s) + 1);
  heading.append(el('p', 'reader-kicker', label), el('h1', '', readerText(s.name)));
  column.append(heading);
  if (hasPicture(s)) column.append(canvas);
  const prose = el('section', 'reader-prose');
  displayDialogue(prose, source, s, readerText);
  column.append(prose);
  body.append(column);
  return column;
}

export function showPlayer(s, offset = 0) {
  const source = player.playbackProject;
  discover(player.discoveries.nodes, s.id);
  stopPlayerTimer();
  const body = dialog(s.name, 'player reading-page');
  player.playerScene = s;
  const canvas = el('canvas', 'reader-picture');
  canvas.width = W;
  canvas.height = H;
  canvas.setAttribute('aria-label', readerText(s.name));
  const column = readingLayout(body, source, s, canvas);
  if (canvas.isConnected) {
    paint(canvas, s, 0);
    if (s.frames.length > 1) cycleFrames(canvas, s);
  }
  column.append(choicesBlock(s, playing), historyBlock(playing));
  markReadingPage(s, offset);
}

// How the choices and the Back row under a scene play on in the story file,
// which has no editor to finish a choice in.
const playing = {
  player,
  show: showPlayer,
  begin: beginPlay,
  resolve: readerText,
  discover,
  unwritten: 'This path is not written yet.',
};

function markReadingPage(s, offset) {
  $('modal').scrollTop = offset;
  readingPlace = { scene: s.id, trail: player.history.map((h) => h.id), routes: [...player.runRoutes] };
  flushReadingPlace();
}

function flushReadingPlace() {
  clearTimeout(placeTimer);
  placeTimer = 0;
  if (!readingPlace) return;
  try {
    writeKept(placeKey(), { ...readingPlace, offset: $('modal').scrollTop });
  } catch {
    toast('Your reading place could not be saved on this device.');
  }
}

function leaveReadingPage() {
  flushReadingPlace();
  readingPlace = null;
}

export function wireReader() {
  $('modal').addEventListener('scroll', () => {
    if (!readingPlace) return;
    clearTimeout(placeTimer);
    placeTimer = setTimeout(flushReadingPlace, PLACE_DELAY);
  });
  // Before the page is replaced or closed, its place is saved.
  onLeave(['dialog', 'dismiss', 'closed'], leaveReadingPage);
  onLeave(['hidden', 'pagehide'], flushReadingPlace);
  onLeave('closed', () => {
    stopPlayerTimer();
    player.playerScene = null;
  });
}
