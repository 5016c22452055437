// Works as the hub shows them: type words, statistics lines, covers and cards,
// playing a work, offering a starter, and starting a new work.
import { el, btn, icon, pic } from '../shell/dom.js';
import { dialog, askName } from '../shell/dialog.js';
import { toast } from '../shell/notices.js';
import { blankScene, isSeries } from '../document/project.js';
import { prepare } from '../desk/pictures.js';
import { thumb, hasStill } from '../desk/paint.js';
import { beginPlay } from '../story/player.js';
import { getPlace } from '../story/reading.js';
import { storyText } from '../story/script.js';
import { addWork } from './library.js';
import { animationForm } from './animation-form.js';

// Longest opening text a text cover shows, in characters.
const COVER_TEXT_MAX = 150;

export function workType(project) {
  return project.mode === 'animation' ? 'Animation' : 'Story';
}

// Episodes and frames are always counted in the plural.
export function stats(project) {
  let count;
  if (project.mode === 'animation') {
    count = isSeries(project)
      ? `${project.scenes.length} episodes`
      : `${project.scenes[0].frames.length} frames`;
  } else {
    const n = project.scenes.length;
    count = `${n} ${n === 1 ? 'scene' : 'scenes'}`;
  }
  return `${workType(project)} · ${count}`;
}

function clip(text, max) {
  if (text.length <= max) return text;
  let cut = text.slice(0, max);
  // Never leave half of a surrogate pair at the end.
  const last = cut.charCodeAt(cut.length - 1);
  if (last >= 0xd800 && last <= 0xdbff) cut = cut.slice(0, -1);
  return cut;
}

// What a work's card shows, kept with the work so Home never opens it: a picture
// of the first frame (cover), or for a story with nothing drawn yet a sheet of
// its opening text (coverText). Without pictures the cover is null, drawn later.
export function describeWork(project, withCover = true) {
  const s = project.scenes[0];
  const picture = project.mode === 'animation' || hasStill(s);
  return {
    title: project.title,
    mode: project.mode === 'animation' ? 'animation' : 'story',
    stats: stats(project),
    cover: picture ? (withCover ? thumb(s, 0) : null) : '',
    coverText: picture ? '' : clip(storyText(s).trim(), COVER_TEXT_MAX) || s.name,
  };
}

export function cardCover(record) {
  if (record.coverText) {
    const sheet = el('div', 'draft-cover');
    sheet.setAttribute('aria-hidden', 'true');
    sheet.append(icon('book'), el('i', '', record.coverText));
    return sheet;
  }
  const cover = el('img', 'work-cover');
  cover.alt = '';
  cover.decoding = 'async';
  // A cover still to be drawn fills in when it arrives.
  cover.dataset.work = record.id;
  coverInView(cover, record);
  return cover;
}

// A picture given as a data URL is taken apart as soon as it is set, so a
// long library sets only the covers near the screen, as they come near it.
const coverOf = new WeakMap();
let nearScreen = null;
function coverInView(img, record) {
  nearScreen ??= typeof IntersectionObserver === 'function' && new IntersectionObserver((entries) => {
    for (const { target, isIntersecting } of entries) {
      if (!isIntersecting) continue;
      nearScreen.unobserve(target);
      target.src = coverOf.get(target).cover || '';
      coverOf.delete(target);
    }
  }, { rootMargin: '300px' });
  if (!nearScreen) {
    img.src = record.cover || '';
    return;
  }
  coverOf.set(img, record);
  nearScreen.observe(img);
}

// A cover drawn after its card was made: set now if the card is near the screen.
export function coverDrawn(img, record) {
  if (!coverOf.has(img)) img.src = record.cover;
}

// The card of a library record.
export function tile(record, click) {
  const card = el('button', 'work-card');
  card.type = 'button';
  const info = el('span', 'work-info');
  info.append(el('strong', '', record.title), el('span', 'work-sub', record.stats));
  card.append(cardCover(record), info);
  card.addEventListener('click', click);
  return card;
}

// Plays a work without adding it to the library, resuming where this reader left it.
// The options reach the motion player (resumeWatch, copy, autoplay, creator);
// `failure` replaces the sentence shown when it cannot start.
export async function preview(project, options = {}) {
  const { failure, ...playing } = options;
  try {
    await prepare(project);
    beginPlay(project.scenes[0], project, true, playing);
  } catch {
    toast(failure ?? 'Could not open this project.');
  }
}

// Offers a starter or published work: an animation plays at once, paused where
// this viewer left it, with a copy offered; a story shows its picture,
// statistics, reading it, and a copy of its own.
export function openStarter(project, creator = '') {
  if (project.mode === 'animation') {
    preview(project, { copy: true, autoplay: false, resumeWatch: true, creator: creator || 'Ovalune Studio' });
    return;
  }
  const body = dialog(project.title);
  const play = btn(getPlace(project) ? 'Continue reading' : 'Play', () => preview(project), 'primary', 'play');
  // One copy per press, however quickly it is pressed again.
  const copy = btn('Make a copy', async () => {
    copy.disabled = true;
    try {
      await addWork(project, true);
    } finally {
      copy.disabled = false;
    }
  }, 'soft', 'copy');
  const actions = el('div', 'dialog-buttons');
  actions.append(play, copy);
  body.append(pic(thumb(project.scenes[0], 0), 'project-cover'), el('p', 'dialog-note', stats(project)), actions);
}

export function startProject(mode, writing = false) {
  if (mode === 'animation') {
    animationForm();
    return;
  }
  askName(`Name your ${mode}`, '', (title) => addWork({
    format: 'ovalune',
    version: 1,
    mode,
    title,
    scenes: [blankScene('Opening scene')],
  }, writing));
}
