// Explore: finding people by username, the studio's starter works, and the
// community's newest published works, each playable and copyable. The list is
// asked for anew at every drawing; an answer for an older drawing, or for a
// page the reader has left, is dropped.
import { el, btn, icon, field, heading } from '../shell/dom.js';
import { toast } from '../shell/notices.js';
import { shell, renderHub } from '../shell/nav.js';
import { store } from '../shell/storage.js';
import { prepare } from '../desk/pictures.js';
import { starters } from '../starters/index.js';
import { isConfigured, requestService, taskButton, errorText } from '../online/connection.js';
import { publications, loadPublication } from '../online/publish.js';
import { tile, openStarter, describeWork } from './works.js';

const filters = ['All', 'Stories', 'Animations'];

export const explore = {
  // "All", "Stories" or "Animations"; not kept between page loads.
  filter: 'All',
  // Counts the drawings of the page, so a late answer knows it is stale.
  render: 0,
};

const USERNAME_PREFIX = /^[a-z0-9._]{2,24}$/;

// A work (a document's mode or a listing's kind) shown under the filter.
const matches = (mode) => explore.filter === 'All' || (explore.filter === 'Animations') === (mode === 'animation');

/** The search for people by the start of their username. */
export function peopleSearch(view) {
  const card = el('section', 'people-search');
  const entry = field('Find people by username', '', 'search');
  entry.input.placeholder = '@username';
  entry.input.autocapitalize = 'off';
  entry.input.spellcheck = false;
  const error = el('p', 'hub-error');
  error.setAttribute('role', 'alert');
  const results = el('div', 'people-results');
  results.setAttribute('aria-live', 'polite');
  const search = taskButton('Search people', async () => {
    results.replaceChildren();
    const prefix = entry.input.value.trim().replace(/^@/, '').toLowerCase();
    if (!USERNAME_PREFIX.test(prefix)) throw new Error('Enter at least two username characters.');
    const rows = await requestService('/rest/v1/rpc/ovalune_find_people', 'POST', { prefix });
    const names = Array.isArray(rows) ? rows.filter((row) => typeof row?.username === 'string') : [];
    if (!names.length) {
      results.append(el('p', 'muted', 'No matching usernames.'));
      return;
    }
    for (const row of names) results.append(el('p', 'people-name', `@${row.username}`));
  }, error, 'soft');
  entry.input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      search.click();
    }
  });
  const row = el('div', 'people-row');
  row.append(entry.wrap, search);
  card.append(row, error, results);
  view.append(card);
}

function filterRow() {
  const row = el('div', 'explore-filters');
  row.setAttribute('role', 'group');
  row.setAttribute('aria-label', 'Show');
  for (const name of filters) {
    const button = btn(name, () => {
      explore.filter = name;
      renderHub();
    }, name === explore.filter ? 'chosen' : '');
    button.setAttribute('aria-pressed', String(name === explore.filter));
    row.append(button);
  }
  return row;
}

function startersShelf() {
  const shelf = el('section', 'explore-shelf');
  shelf.append(el('h2', 'shelf-title', 'Studio starters'));
  const grid = el('div', 'works-grid');
  const works = [starters.starterStory, starters.rooftopStory, starters.atlasStory, starters.starterAnimation];
  // A cover drawn before its background picture is decoded would stay blank.
  Promise.all(works.map((work) => prepare(work, true).catch(() => {}))).then(() => {
    works.forEach((work, i) => {
      if (!matches(work.mode)) return;
      grid.append(tile({ ...describeWork(work), id: `starter-${i}` }, () => openStarter(work)));
    });
  });
  shelf.append(grid);
  return shelf;
}

// Reads a listed work, then offers it to play or copy as a starter is offered.
async function openPublication(row) {
  let project;
  try {
    project = await loadPublication(row.id);
  } catch (error) {
    toast(errorText(error));
    return;
  }
  try {
    await prepare(project);
  } catch {
    toast('Could not open this project.');
    return;
  }
  openStarter(project, typeof row.creator === 'string' ? row.creator : '');
}

function feedItem(row) {
  const item = el('button', 'feed-item');
  item.type = 'button';
  const words = el('span', 'feed-words');
  words.append(el('strong', '', row.title), el('span', 'muted', typeof row.creator === 'string' ? row.creator : ''));
  item.append(icon(row.kind === 'animation' ? 'film' : 'book'), words);
  item.addEventListener('click', () => openPublication(row));
  return item;
}

async function fillCommunity(list, drawing) {
  const current = () => drawing === explore.render && shell.page === 'Explore';
  let rows;
  try {
    rows = await publications();
  } catch {
    if (!current()) return;
    list.replaceChildren(el('p', 'muted', 'Could not load community works.'), btn('Try again', () => renderHub(), 'soft'));
    return;
  }
  if (!current()) return;
  const shown = rows.filter((row) => matches(row.kind));
  list.replaceChildren(...(shown.length ? shown.map(feedItem) : [el('p', 'muted', 'No published works here yet.')]));
}

function communityShelf(drawing) {
  const shelf = el('section', 'explore-shelf');
  shelf.append(el('h2', 'shelf-title', 'Community works'));
  const list = el('div', 'community-list');
  shelf.append(list);
  if (store.developerLogin) {
    list.append(el('p', 'muted', 'Community works are available outside the local test profile.'));
  } else if (!isConfigured()) {
    list.append(el('p', 'muted', 'Connect a community in Settings to explore published work.'));
  } else {
    list.append(el('p', 'muted', 'Loading community works…'));
    fillCommunity(list, drawing);
  }
  return shelf;
}

export function explorePage(view) {
  const drawing = ++explore.render;
  heading(view, 'Explore');
  peopleSearch(view);
  view.append(filterRow(), startersShelf(), communityShelf(drawing));
}
