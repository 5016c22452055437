// The motion player: an animation work as a looping film in the dialog, one
// episode at a time, on a wall-clock timeline. The frame shown is chosen from
// the time passed, never by counting timer ticks, so a late timer skips frames
// rather than slowing the film. It keeps the soundtrack in step (in the page, or
// through the host for background sound), remembers per viewer and work where
// the film was and which episodes were watched to the end, and switches episodes.
import { el, btn } from '../shell/dom.js';
import { onLeave, takeVisibility } from '../shell/hooks.js';
import { toast } from '../shell/notices.js';
import { prefs, setPrefs } from '../shell/prefs.js';
import { readLocal, writeLocal } from '../shell/local.js';
import { nativeOp } from '../shell/host.js';
import { ownerKey } from '../shell/storage.js';
import { uid, isSeries, W, H } from '../document/project.js';
import { paint } from '../desk/paint.js';
import { canvasCamera } from '../desk/camera.js';
import { cueTrack, stopTrack, track } from '../desk/track.js';
import { player, setAnimationPlayer } from '../story/player.js';
import { storyKey } from '../story/keys.js';
import { displayDialogue } from '../story/script.js';
import { timing, position, loopOf, frameAt, untilNext, clockText, episodeDuration } from './timeline.js';
import { watchDetails } from './episodes.js';
import { viewingModes } from './modes.js';

// Progress is saved at least this often while the film plays.
const SAVE_EVERY = 2000;
const CREDIT = 'Ovalune Studio';

export const motion = {
  // The open player: { visibility(), exitFullscreen(), dispose() }, or null.
  motionPlayer: null,
};

// Adds a copy of the work being watched to the library; given at wiring time by
// the layer that owns the library.
let addCopy = null;
// Opens the export of the work and episode being watched; given at wiring time.
let exportFilm = null;

export function closeMotion() {
  const open = motion.motionPlayer;
  motion.motionPlayer = null;
  open?.dispose();
}

const strings = (value) => (Array.isArray(value) ? value.filter((v) => typeof v === 'string') : []);

// The browser's media keys, when no host takes them and the work makes a sound.
function mediaSession(source) {
  const session = globalThis.navigator?.mediaSession;
  if (!session || globalThis.OvaluneNative || !source.scenes.some((s) => s.soundtrack)) return null;
  return session;
}

export function playAnimation(body, s, title, options = {}) {
  closeMotion();
  const source = player.playbackProject;
  const series = isSeries(source);
  const key = storyKey(source);
  const owner = ownerKey();
  const watchKey = key ? 'watch.' + JSON.stringify([owner, key]) : '';
  const saved = watchKey ? readLocal(watchKey, null) : null;
  const finished = new Set(strings(saved?.finished));

  let scene = s;
  const resumed = options.resumeWatch && typeof saved?.episode === 'string'
    ? source.scenes.find((x) => x.id === saved.episode) : null;
  if (resumed) {
    scene = resumed;
    player.playerScene = resumed;
  }
  let { starts, total } = timing(scene);
  // The window whose timers drive the redraws: this one, or the pop-out window.
  let clock = window;
  const now = () => performance.now();
  const state = {
    running: options.autoplay !== false,
    started: options.autoplay !== false,
    base: 0,
    since: now(),
    index: -1,
    cycle: 0,
    scrubbing: false,
    background: false,
    nativeRequested: false,
    hostId: '',
    disposed: false,
    lastSave: -Infinity,
  };
  if (resumed) {
    const offset = Number(saved.offset);
    state.base = Math.min(Math.max(Number.isFinite(offset) ? offset : 0, 0), Math.max(0, total - 1));
  }
  let timer = 0;
  const displayTitle = () => (series ? `${source.title} · ${scene.name}` : source.title);

  // --- Layout ----------------------------------------------------------------
  const screen = el('div', 'motion-screen');
  const canvas = el('canvas', 'motion-canvas');
  canvas.width = W;
  canvas.height = H;
  screen.append(canvas);
  const camera = canvasCamera(screen, canvas);

  const playButton = btn('Pause', () => togglePlay(), 'primary motion-play');
  const replay = btn('Replay', () => seek(0), 'soft');
  const scrubber = el('input', 'motion-scrubber');
  scrubber.type = 'range';
  scrubber.min = '0';
  scrubber.step = '1';
  scrubber.setAttribute('aria-label', 'Playback frame');
  const readout = el('output', 'motion-time');
  const transport = el('div', 'motion-transport');
  transport.append(playButton, replay, scrubber, readout);

  const details = watchDetails(body, source, (item) => switchEpisode(item), {
    copy: options.copy,
    creator: options.creator,
    addCopy: addCopy && (() => addCopy(source)),
  });
  const next = btn('Next episode', () => switchEpisode(source.scenes[source.scenes.indexOf(scene) + 1]), 'soft', 'next');
  const mute = btn('Mute soundtrack', () => toggleMute(), 'soft', 'voice');
  const backgroundButton = btn('Background sound', () => toggleBackground(), 'soft', 'voice');
  const viewing = viewingModes({
    modal: body.closest('dialog'),
    screen,
    canvas,
    details,
    player: {
      running: () => state.running,
      scrubbing: () => state.scrubbing,
      togglePlay: () => togglePlay(),
      update: () => update(),
      title: displayTitle,
      takeClock,
    },
  });
  const modes = el('div', 'motion-modes');
  if (series) modes.append(details.epButton, next);
  modes.append(mute, backgroundButton, ...viewing.buttons);
  if (exportFilm) modes.append(btn('Export animation', () => exportFilm(source, scene), 'soft', 'save'));

  const zoom = el('details', 'motion-zoom');
  zoom.append(el('summary', '', 'Zoom controls'), camera.controls);
  const captions = el('div', 'motion-captions');
  details.info.append(captions);

  body.insertBefore(screen, details.section);
  body.insertBefore(transport, details.section);
  body.insertBefore(modes, details.section);
  body.insertBefore(zoom, details.section);

  // --- Drawing ---------------------------------------------------------------
  function redraw(force = false) {
    if (state.disposed) return;
    // A closed pop-out window runs no timers: the studio takes the clock back.
    if (clock.closed) clock = window;
    clock.clearTimeout(timer);
    timer = 0;
    const p = position(state, now());
    const { t, loop } = loopOf(p, total);
    if (state.started && state.running && !state.scrubbing && loop > state.cycle && !finished.has(scene.id)) {
      finished.add(scene.id);
      details.show(scene, finished);
      checkpoint();
    }
    if (state.running && now() - state.lastSave > SAVE_EVERY) checkpoint();
    const frame = frameAt(starts, t);
    if (frame !== state.index || force) {
      paint(canvas, scene, frame);
      viewing.paintMirror();
      state.index = frame;
      scrubber.value = String(frame);
      readout.textContent = `${clockText(t / 1000)} / ${episodeDuration(scene)}`;
      scrubber.setAttribute('aria-valuetext', `Frame ${frame + 1} of ${scene.frames.length}`);
    }
    // Hidden with background sound and no picture left on screen, the sound loops by itself.
    const hiddenInBackground = document.hidden && state.background && !viewing.keepsRunning();
    if (scene.soundtrack && scene.frames.length > 1 && state.running && !state.nativeRequested
        && loop !== state.cycle && !hiddenInBackground) {
      cueTrack(scene, frame, true);
    }
    state.cycle = loop;
    if (state.running && !state.scrubbing) timer = clock.setTimeout(() => redraw(), untilNext(starts, total, frame, t));
  }

  // Hands the redraws to another window's timers, leaving none pending here.
  function takeClock(next) {
    clock.clearTimeout(timer);
    timer = 0;
    clock = next;
    redraw(true);
  }

  function update() {
    playButton.textContent = state.running ? 'Pause' : 'Play';
    mute.setAttribute('aria-pressed', String(prefs.playerMuted === true));
    backgroundButton.setAttribute('aria-pressed', String(state.background));
    viewing.labels();
  }

  // --- Sound -----------------------------------------------------------------
  function stopHostAudio() {
    if (!state.nativeRequested) return;
    state.nativeRequested = false;
    try {
      nativeOp('stopMotionAudio')?.(state.hostId);
    } catch {
      // The host's audio is gone either way.
    }
  }

  function audioFromHere() {
    stopTrack();
    const sound = scene.soundtrack;
    if (!sound || !state.running) return;
    const p = position(state, now());
    const single = scene.frames.length === 1;
    const at = single ? p : loopOf(p, total).t;
    const start = nativeOp('startMotionAudio');
    if (state.background && start) {
      state.nativeRequested = true;
      state.hostId = uid();
      start(state.hostId, displayTitle(), sound.src, Math.round(at), single ? 0 : Math.round(total),
        prefs.playerMuted === true ? 0 : sound.volume);
      return;
    }
    const audio = cueTrack(scene, Math.max(0, state.index), true);
    if (!audio) return;
    audio.loop = single || (document.hidden && state.background);
    if (!single) {
      audio.currentTime = at / 1000;
      return;
    }
    const place = () => { if (audio.duration > 0) audio.currentTime = (at / 1000) % audio.duration; };
    if (audio.duration > 0) place();
    else audio.addEventListener('loadedmetadata', place, { once: true });
  }

  function toggleMute() {
    prefs.playerMuted = prefs.playerMuted !== true;
    try {
      setPrefs();
    } catch {
      // Kept for this visit.
    }
    if (track.playingTrack) track.playingTrack.muted = prefs.playerMuted;
    if (state.nativeRequested) {
      nativeOp('motionVolume')?.(state.hostId, prefs.playerMuted ? 0 : scene.soundtrack?.volume ?? 0);
    }
    update();
  }

  function toggleBackground() {
    state.background = !state.background;
    if (!state.background) stopHostAudio();
    if (state.background && !state.running) togglePlay();
    else audioFromHere();
    update();
  }

  // --- Transport -------------------------------------------------------------
  function togglePlay() {
    state.base = position(state, now());
    state.since = now();
    state.running = !state.running;
    state.started = true;
    checkpoint();
    stopHostAudio();
    stopTrack();
    update();
    redraw();
    if (state.running) audioFromHere();
  }

  function seek(frame) {
    state.base = starts[frame] ?? 0;
    state.since = now();
    state.cycle = 0;
    stopHostAudio();
    redraw(true);
    audioFromHere();
  }

  scrubber.addEventListener('input', () => {
    if (!state.scrubbing) {
      state.scrubbing = true;
      stopHostAudio();
      stopTrack();
    }
    state.base = starts[Number(scrubber.value)] ?? 0;
    state.cycle = 0;
    redraw(true);
  });
  const endScrub = () => {
    if (!state.scrubbing) return;
    state.scrubbing = false;
    state.since = now();
    redraw(true);
    audioFromHere();
  };
  for (const type of ['change', 'pointercancel', 'blur']) scrubber.addEventListener(type, endScrub);

  // --- Progress --------------------------------------------------------------
  function checkpoint() {
    if (!watchKey || !state.started || ownerKey() !== owner) return;
    try {
      const stored = readLocal(watchKey, null);
      for (const id of strings(stored?.finished)) finished.add(id);
      const { t } = loopOf(position(state, now()), total);
      writeLocal(watchKey, { episode: scene.id, offset: t, finished: [...finished] });
      writeLocal('last-watch.' + owner, { key, title: source.title });
      state.lastSave = now();
    } catch {
      // Progress is a convenience; the film goes on.
    }
  }

  // --- Episodes --------------------------------------------------------------
  function showEpisode() {
    details.show(scene, finished);
    captions.replaceChildren();
    displayDialogue(captions, source, scene);
    const sound = Boolean(scene.soundtrack);
    mute.hidden = !sound;
    backgroundButton.hidden = !sound;
    next.disabled = source.scenes.indexOf(scene) === source.scenes.length - 1;
    scrubber.max = String(Math.max(0, scene.frames.length - 1));
    scrubber.disabled = scene.frames.length < 2;
    canvas.setAttribute('aria-label', displayTitle());
    viewing.retitle();
  }

  function switchEpisode(item) {
    if (!item || state.disposed) return;
    clock.clearTimeout(timer);
    stopHostAudio();
    stopTrack();
    camera.reset();
    checkpoint();
    state.started = true;
    scene = item;
    player.playerScene = item;
    ({ starts, total } = timing(scene));
    Object.assign(state, { running: true, base: 0, since: now(), index: -1, cycle: 0, scrubbing: false });
    if (!scene.soundtrack) state.background = false;
    showEpisode();
    update();
    redraw(true);
    audioFromHere();
    setMediaTitle();
  }

  // --- The page and the host -------------------------------------------------
  const session = mediaSession(source);
  function setMediaTitle() {
    if (!session || typeof MediaMetadata !== 'function') return;
    session.metadata = new MediaMetadata({ title: displayTitle(), artist: options.creator || CREDIT });
  }
  const mediaActions = {
    play: () => { if (!state.running) togglePlay(); },
    pause: () => { if (state.running) togglePlay(); },
    stop: () => { if (state.running) togglePlay(); },
  };
  const setActions = (on) => {
    for (const [action, handler] of Object.entries(mediaActions)) {
      try {
        session.setActionHandler(action, on ? handler : null);
      } catch {
        // This browser does not take that action.
      }
    }
  };

  function visibility() {
    checkpoint();
    if (document.hidden) {
      // Picture-in-picture and the pop-out window go on showing the film.
      if (viewing.keepsRunning()) return;
      if (!state.background && state.running) togglePlay();
      else if (state.background) {
        clock.clearTimeout(timer);
        if (track.playingTrack) track.playingTrack.loop = true;
      }
      return;
    }
    const audio = track.playingTrack;
    if (audio && state.background && audio.loop && scene.soundtrack) {
      if (scene.frames.length > 1) {
        audio.loop = false;
        if (state.running) {
          cueTrack(scene, 0, true);
          audio.currentTime = loopOf(position(state, now()), total).t / 1000;
        }
      }
    }
    if (state.nativeRequested && state.running) {
      const at = Number(nativeOp('motionPosition')?.(state.hostId));
      if (at >= 0) {
        state.base = at;
        state.since = now();
      }
    }
    redraw(true);
  }

  globalThis.ovaluneMotionStopped = (id, message) => {
    if (id !== state.hostId || state.disposed || !state.nativeRequested) return;
    state.nativeRequested = false;
    state.background = false;
    if (state.running) togglePlay();
    update();
    if (message) toast(String(message));
  };

  const onPagehide = () => checkpoint();
  window.addEventListener('pagehide', onPagehide);

  function dispose() {
    if (state.disposed) return;
    checkpoint();
    window.removeEventListener('pagehide', onPagehide);
    state.disposed = true;
    clock.clearTimeout(timer);
    stopHostAudio();
    stopTrack();
    camera.dispose();
    viewing.dispose();
    takeVisibility(null);
    if (session) {
      session.metadata = null;
      setActions(false);
    }
    delete globalThis.ovaluneMotionStopped;
    delete globalThis.ovalunePipChanged;
  }

  motion.motionPlayer = {
    visibility,
    exitFullscreen: viewing.exitFullscreen,
    dispose,
  };
  takeVisibility(visibility);

  // --- Start -------------------------------------------------------------------
  showEpisode();
  update();
  state.cycle = 0;
  // The clock starts with the first picture, not while the page was being built.
  state.since = now();
  redraw(true);
  audioFromHere();
  if (session) {
    setMediaTitle();
    setActions(true);
  }
}

// `copyWork(project)` adds a copy of a watched work to the library and opens it;
// `exportWork(project, scene)` opens the export of a watched episode.
export function wireMotion({ copyWork, exportWork = null }) {
  addCopy = copyWork;
  exportFilm = exportWork;
  setAnimationPlayer(playAnimation);
  onLeave(['dialog', 'dismiss', 'closed'], closeMotion);
}
