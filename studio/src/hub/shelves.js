// The two shelves, "Story writing" and "Animations": a new-work button, the
// library's works of that kind newest first, and a starter to try.
import { el, btn, pic, heading } from '../shell/dom.js';
import { store } from '../shell/storage.js';
import { starters } from '../starters/index.js';
import { deskArt } from '../starters/media.js';
import { tile, openStarter, startProject } from './works.js';
import { editWork } from './library.js';
import { drawMissingCovers } from './covers.js';
import { importAnimation } from './importer.js';
import { modeControls } from '../guidance/levels.js';
import { writingLesson } from '../guidance/help.js';

// Cards of the given records, newest first; each opens its record, stories in
// the writing view.
export function worksGrid(records) {
  const grid = el('div', 'works-grid');
  const newest = [...records].sort((a, b) => (Number(b.updated) || 0) - (Number(a.updated) || 0));
  for (const record of newest) grid.append(tile(record, () => editWork(record)));
  return grid;
}

const shelves = {
  story: {
    name: 'Story writing',
    description: 'Write scenes, connect choices and read through your story.',
    newLabel: 'New story',
    start: () => startProject('story', true),
    listHeading: 'Your stories',
    empty: 'Your saved stories will appear here.',
  },
  animation: {
    name: 'Animations',
    description: 'Draw a loop or turn an animation file into frames.',
    newLabel: 'New animation',
    start: () => startProject('animation', false),
    listHeading: 'Your animations',
    empty: 'Your saved animations will appear here.',
  },
};

export function projectShelf(view, animationShelf) {
  const shelf = animationShelf ? shelves.animation : shelves.story;
  const intro = el('section', animationShelf ? 'shelf-intro' : 'shelf-intro writer-intro');
  if (!animationShelf) intro.append(pic(deskArt, 'intro-art'));
  const text = el('div', 'shelf-text');
  heading(text, shelf.name, shelf.description);
  const actions = el('div', 'shelf-actions');
  actions.append(btn(shelf.newLabel, shelf.start, 'primary', 'plus'));
  if (animationShelf) actions.append(btn('Import animation', () => importAnimation(false), 'soft', 'folder'));
  else actions.append(btn('Practice story', writingLesson, 'soft', 'book'));
  text.append(actions, modeControls(animationShelf ? 'animation' : 'writing', false));
  intro.append(text);
  view.append(intro);

  view.append(el('h2', 'shelf-title', shelf.listHeading));
  const records = store.library.filter((r) => (r.mode === 'animation') === animationShelf);
  view.append(records.length ? worksGrid(records) : el('p', 'empty-library', shelf.empty));
  drawMissingCovers();

  const starter = animationShelf ? starters.starterAnimation : starters.starterStory;
  const tryBlock = el('section', 'try-starter');
  tryBlock.append(el('h2', 'shelf-title', 'Try a starter'),
    btn(starter.title, () => openStarter(starter), 'soft', animationShelf ? 'film' : 'book'));
  view.append(tryBlock);
}
