// Home: the featured starter, the writing desk, and every work of the library.
import { el, btn, icon, pic, heading, labelLine } from '../shell/dom.js';
import { navigate } from '../shell/nav.js';
import { store, ownerKey } from '../shell/storage.js';
import { readLocal } from '../shell/local.js';
import { toast } from '../shell/notices.js';
import { loadLibraryWork } from './library.js';
import { starters } from '../starters/index.js';
import { cover, deskArt } from '../starters/media.js';
import { publicStoryKeys } from '../story/keys.js';
import { isConfigured } from '../online/connection.js';
import { loadPublication } from '../online/publish.js';
import { worksGrid } from './shelves.js';
import { drawMissingCovers } from './covers.js';
import { preview } from './works.js';

// The featured card of a starter on the embedded cover picture.
function hero(data, action, label, tag = 'Starter story') {
  const card = el('article', 'feature');
  const text = el('div', 'feature-text');
  text.append(labelLine(tag, 'book'), el('h2', '', data.title), btn(label, action, 'hero-btn', 'play'));
  card.append(pic(cover, 'feature-img'), text);
  return card;
}

function deskCard() {
  const card = el('button', 'desk-feature');
  card.type = 'button';
  const caption = el('span', 'desk-caption');
  const words = el('span', 'desk-words');
  words.append(el('strong', '', 'Writing desk'), el('span', '', 'Open your stories'));
  caption.append(words, icon('next'));
  card.append(pic(deskArt, 'feature-img'), caption);
  card.addEventListener('click', () => navigate('Story writing'));
  return card;
}

const loaderOf = (record) => () => loadLibraryWork(record);

// A community work a story key names while a community is connected: fetched
// and registered under its key when it is played.
function publishedWork(key) {
  if (!key.startsWith('publication/') || !isConfigured()) return null;
  return { title: '', load: () => loadPublication(key.slice('publication/'.length)), owned: false };
}

// The local story a story key names, a starter story or a story of the library:
// its title and how to get the work (a library work is read when it is played).
function localStory(key) {
  const at = (work) => ({ title: work.title, load: async () => work });
  if (key === 'starter/last-train') return at(starters.starterStory);
  if (key.startsWith('draft/')) {
    const record = store.library.find((r) => 'draft/' + r.id === key);
    if (!record || record.mode === 'animation') return null;
    return { title: record.title, load: loaderOf(record) };
  }
  for (const [work, known] of publicStoryKeys) {
    if (known === key && key.startsWith('starter/') && work.mode !== 'animation') return at(work);
  }
  return publishedWork(key);
}

// The animation a watch key names, the starter or a work of the library: its
// title, how to get it, and whether it is one of the library's.
function localAnimation(key) {
  if (key === publicStoryKeys.get(starters.starterAnimation)) {
    return { title: starters.starterAnimation.title, load: async () => starters.starterAnimation, owned: false };
  }
  if (!key.startsWith('draft/')) return publishedWork(key);
  const record = store.library.find((r) => 'draft/' + r.id === key);
  if (!record || record.mode !== 'animation') return null;
  return { title: record.title, load: loaderOf(record), owned: true };
}

// A shelf that takes the reader back to the last work, played with `options`.
function resumeShelf(glyph, title, label, work, options) {
  const shelf = el('section', 'resume-shelf');
  const text = el('div', 'resume-text');
  text.append(el('strong', '', title));
  shelf.append(icon(glyph), text, btn(label, async () => {
    let project;
    try {
      project = await work.load();
    } catch {
      toast(options.failure);
      return;
    }
    preview(project, options);
  }, 'primary', 'play'));
  return shelf;
}

// The last animation watched, when it can still be opened here.
function resumeWatching() {
  const last = readLocal('last-watch.' + ownerKey(), null);
  if (!last || typeof last.key !== 'string') return null;
  const film = localAnimation(last.key);
  if (!film) return null;
  return resumeShelf('film', String(last.title ?? film.title), 'Continue watching', film,
    { resumeWatch: true, copy: !film.owned, failure: 'Could not open this animation.' });
}

// The last story read, when it can still be opened here.
function resumeReading() {
  const recent = readLocal('recent-story.' + ownerKey(), null);
  if (!recent || typeof recent.id !== 'string') return null;
  const story = localStory(recent.id);
  if (!story) return null;
  return resumeShelf('book', story.title || String(recent.title ?? ''), 'Continue reading', story,
    { failure: 'This story could not be opened.' });
}

export function home(view) {
  const title = el('div', 'home-title');
  heading(title, 'Home');
  title.append(btn('New project', () => navigate('Create'), 'primary', 'plus'));

  const gallery = el('div', 'home-gallery');
  const featured = starters.starterStory;
  gallery.append(hero(featured, () => preview(featured), 'Play story', 'Featured starter'), deskCard());

  const shelfTitle = el('h2', 'shelf-title', 'Your projects');
  shelfTitle.append(el('span', 'muted', String(store.library.length)));
  view.append(title, gallery);
  const watching = resumeWatching();
  if (watching) view.append(watching);
  const resume = resumeReading();
  if (resume) view.append(resume);
  view.append(shelfTitle);

  if (!store.library.length) {
    const empty = el('div', 'empty-library');
    empty.append(icon('pen'), el('p', '', 'Start with a scene or a drawing.'),
      btn('Create a project', () => navigate('Create'), 'primary'));
    view.append(empty);
    return;
  }
  view.append(worksGrid(store.library));
  drawMissingCovers();
}
