// Home: the featured starter, the writing desk, and every work of the library.
import { el, btn, icon, pic, heading, hero } from '../shell/dom.js';
import { navigate } from '../shell/nav.js';
import { store } from '../shell/storage.js';
import { starters } from '../starters/index.js';
import { deskArt } from '../media.js';
import { worksGrid } from './shelves.js';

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

export function home(view) {
  const title = el('div', 'home-title');
  heading(title, 'Home');
  title.append(btn('New project', () => navigate('Create'), 'primary', 'plus'));

  const gallery = el('div', 'home-gallery');
  // Its "Play story" button comes with the story player.
  gallery.append(hero(starters.starterStory, null, 'Play story', 'Featured starter'), deskCard());

  const shelfTitle = el('h2', 'shelf-title', 'Your projects');
  shelfTitle.append(el('span', 'muted', String(store.library.length)));
  view.append(title, gallery, shelfTitle);

  if (!store.library.length) {
    const empty = el('div', 'empty-library');
    empty.append(icon('pen'), el('p', '', 'Start with a scene or a drawing.'),
      btn('Create a project', () => navigate('Create'), 'primary'));
    view.append(empty);
    return;
  }
  view.append(worksGrid(store.library));
}
