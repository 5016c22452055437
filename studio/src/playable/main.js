// Entry of a story file: a story exported from the studio as one page that
// opens from disk. Reads the story the page carries, decodes its pictures and
// opens it at the reader's saved place; closing the reading page leaves a cover
// from which reading goes on. Keeps nothing of the studio's and asks no server.
import { el, btn } from '../shell/dom.js';
import { wireDialog } from '../shell/dialog.js';
import { wireMoments } from '../shell/hooks.js';
import { toast } from '../shell/notices.js';
import { valid } from '../document/project.js';
import { prepare, setSampleSource } from '../desk/pictures.js';
import { keepFor } from './keep.js';
import { wireReader, beginPlay, savedPlace } from './reader.js';
import { redrawBoard } from './board.js';

function readStory() {
  const holder = document.getElementById('story');
  try {
    const story = JSON.parse(holder.textContent);
    return valid(story) && story.mode !== 'animation' ? { story, hash: holder.dataset.hash ?? '' } : null;
  } catch {
    return null;
  }
}

function showCover(story) {
  const cover = document.getElementById('cover');
  const actions = el('div', 'cover-actions');
  if (story) {
    const place = savedPlace(story);
    const first = story.scenes[0];
    actions.append(btn(place ? 'Continue reading' : 'Start reading', () => beginPlay(first, story, true), 'primary', 'book'));
    if (place) actions.append(btn('Restart story', () => beginPlay(first, story, false), 'soft', 'play'));
    cover.replaceChildren(el('p', 'cover-kicker', 'Interactive story'), el('h1', '', story.title), actions);
  } else {
    cover.replaceChildren(el('h1', '', 'Story file'), el('p', 'cover-error', 'This story could not be opened.'));
  }
  cover.hidden = false;
}

async function start() {
  const found = readStory();
  wireMoments();
  wireDialog();
  wireReader();
  if (!found) {
    showCover(null);
    return;
  }
  const { story, hash } = found;
  keepFor(story.title, hash);
  const sample = document.getElementById('samplePicture');
  if (sample) setSampleSource(JSON.parse(sample.textContent));
  try {
    await prepare(story);
  } catch {
    // The words still read; only the pictures that failed are missing.
    toast('Some pictures of this story could not be shown.');
  }
  document.getElementById('modal').addEventListener('close', () => {
    if (!document.getElementById('modal').open) showCover(story);
  });
  window.addEventListener('resize', redrawBoard);
  document.getElementById('cover').hidden = true;
  beginPlay(story.scenes[0], story, true);
}

start();
