// The story player: one scene at a time on the reading page, the choices the
// route's memories unlock, "Back" and "Restart story", and the scenes and routes
// this reader has discovered, kept per owner and story for the storyboard.
// It reads the work it plays and never changes it.
import { $, el } from '../shell/dom.js';
import { dialog, dismiss } from '../shell/dialog.js';
import { onLeave } from '../shell/hooks.js';
import { toast } from '../shell/notices.js';
import { readLocal, writeLocal } from '../shell/local.js';
import { shell, renderHub } from '../shell/nav.js';
import { ownerKey } from '../shell/storage.js';
import { frameDelay, W, H } from '../document/project.js';
import { editor } from '../desk/editor.js';
import { paint } from '../desk/paint.js';
import { storyKey } from './keys.js';
import { readingLayout, markReadingPage, getPlace, leaveReadingPage, readerText } from './reading.js';
import { showStoryboard } from './storyboard.js';
import { choicesBlock, historyBlock } from './play-controls.js';

// One player exists at a time.
export const player = {
  playbackProject: null,
  // The scene on screen; null while no player is open.
  playerScene: null,
  // The scenes passed through before the current one, oldest first.
  history: [],
  // runRoutes[i]: the route key of the choice taken out of history[i].
  runRoutes: [],
  playerTimer: 0,
  discoveries: { nodes: new Set(), routes: new Set() },
  // Local-storage key of the discoveries; empty for a work without a story key.
  storyProgressKey: '',
};

const strings = (value) => (Array.isArray(value) ? value.filter((v) => typeof v === 'string') : []);

export function startDiscoveries(source) {
  const key = storyKey(source);
  player.storyProgressKey = key ? 'storyboard.' + JSON.stringify([ownerKey(), key]) : '';
  const stored = player.storyProgressKey ? readLocal(player.storyProgressKey, {}) : {};
  player.discoveries = { nodes: new Set(strings(stored?.nodes)), routes: new Set(strings(stored?.routes)) };
}

export function discover(set, value) {
  if (set.has(value)) return;
  set.add(value);
  const key = player.storyProgressKey;
  if (!key) return;
  const { discoveries } = player;
  try {
    // Another window of the page may have found more meanwhile; keep both.
    const stored = readLocal(key, {});
    for (const id of strings(stored?.nodes)) discoveries.nodes.add(id);
    for (const route of strings(stored?.routes)) discoveries.routes.add(route);
    writeLocal(key, { nodes: [...discoveries.nodes], routes: [...discoveries.routes] });
  } catch {
    toast('Storyboard progress is available for this visit.');
  }
}

// Plays an animation work in the dialog body; registered by the motion player.
let playAnimation = null;

export function setAnimationPlayer(play) {
  playAnimation = play;
}

// Adds a scene's read-aloud row to the reading column; registered by narration.
let readAloud = null;

export function setNarrator(row) {
  readAloud = row;
}

// `options` pass untouched to the motion player; stories ignore them.
export function beginPlay(s, source = editor.project, resume = true, options = {}) {
  leaveReadingPage();
  player.playbackProject = source;
  player.history = [];
  player.runRoutes = [];
  const animation = source.mode === 'animation';
  if (!animation) startDiscoveries(source);
  const place = resume && !animation ? getPlace(source) : null;
  if (place) {
    player.history = place.trail;
    player.runRoutes = place.routes;
    showPlayer(place.scene, place.offset);
    return;
  }
  showPlayer(s, 0, options);
}

export function stopPlayerTimer() {
  clearTimeout(player.playerTimer);
  player.playerTimer = 0;
}

// Cycles a scene's frames for as long as its picture is on the page.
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

export function showPlayer(s, offset = 0, options = {}) {
  const source = player.playbackProject;
  const animation = source.mode === 'animation';
  if (!animation) discover(player.discoveries.nodes, s.id);
  if (source === editor.project) {
    editor.lastPath = [...player.history.map((h) => h.id), s.id];
    editor.lastRoutes = [...player.runRoutes];
  }
  stopPlayerTimer();
  if (animation) {
    const body = dialog(source.title, 'player motion-page');
    player.playerScene = s;
    playAnimation?.(body, s, source.title, options);
    return;
  }
  const body = dialog(s.name, 'player reading-page');
  player.playerScene = s;

  const canvas = el('canvas', 'reader-picture');
  canvas.width = W;
  canvas.height = H;
  canvas.setAttribute('aria-label', readerText(s.name));
  const column = readingLayout(body, player.playbackProject, s, canvas, {
    rename: (at) => showPlayer(s, at),
    storyboard: () => showStoryboard(player, showPlayer),
  });
  // The layout places the picture only when the scene has one.
  if (canvas.isConnected) {
    paint(canvas, s, 0);
    if (s.frames.length > 1) cycleFrames(canvas, s);
  }

  readAloud?.(column, player.playbackProject, s);
  column.append(choicesBlock(s, playing), historyBlock(playing));
  markReadingPage(player.playbackProject, s, player.history, player.runRoutes, offset);
}

// How the choices and the Back row under a scene play on in the studio.
const playing = {
  player,
  show: showPlayer,
  begin: beginPlay,
  resolve: readerText,
  discover,
  unwritten: 'Choose destination in editor',
};

export function wirePlayer() {
  // An animation plays the episode open in the editor.
  $('playStory').addEventListener('click', () => {
    const work = editor.project;
    beginPlay(work.mode === 'animation' ? editor.scene : work.scenes[0], work, true);
  });
  const fromHere = () => beginPlay(editor.scene, editor.project, false);
  $('playScene').addEventListener('click', fromHere);
  $('readScene').addEventListener('click', fromHere);
  onLeave('closed', () => {
    const reading = Boolean(player.playerScene);
    stopPlayerTimer();
    player.playerScene = null;
    // However the reading ended (its page, the storyboard, Escape), Home's
    // "Continue reading" shows the story just left.
    if (reading && shell.page === 'Home') renderHub();
  });
  // The reading place is saved on the way out, so "Continue reading" resumes here.
  onLeave('hidden', () => {
    if (player.playerScene) dismiss();
  });
}
