// The maker's own page: banner, picture, nickname and bio, and their studio shelf
// of works; behind a sign-in gate while no account is open.
import { el, btn, icon, pic, heading } from '../shell/dom.js';
import { navigate, renderHub, shell } from '../shell/nav.js';
import { store } from '../shell/storage.js';
import { toast } from '../shell/notices.js';
import { net, accountActive, token } from '../online/connection.js';
import { signInState, onSignOut } from '../online/account.js';
import { visibility } from '../online/publish.js';
import { transferState, refreshTransfers } from '../online/transfer.js';
import { cover } from '../starters/media.js';
import { preview, cardCover } from './works.js';
import { editWork, loadLibraryWork } from './library.js';
import { drawMissingCovers } from './covers.js';
import { profileEditor } from './profile-editor.js';
import { profileAvatar, showBanner, handleText } from './artist.js';

const filters = ['All work', 'Stories', 'Animations'];
const page = { filter: 'All work' };
onSignOut(() => { page.filter = 'All work'; });

// The profile needs a live account; a session whose token only went stale is
// renewed in the background and the page drawn again when that works.
function gated() {
  if (store.developerLogin) return false;
  const active = accountActive();
  if (active && net.session.expires > Date.now()) return false;
  if (active) {
    token().then(() => { if (shell.page === 'Profile') renderHub(); }, () => {});
  }
  return true;
}

function gate(view) {
  const box = el('section', 'profile-gate');
  box.append(pic(cover, 'artist-banner'), icon('lock'));
  heading(box, 'Your profile', 'Sign in to edit your profile and move your guest projects into your private account library.');
  box.append(btn('Sign in', () => {
    signInState.destination = 'Profile';
    navigate('Welcome');
  }, 'primary', 'user'));
  view.append(box);
}

function header(profile) {
  const head = el('section', 'artist-header');
  head.append(pic(showBanner(profile), 'artist-banner'));
  const identity = el('div', 'artist-identity');
  const names = el('div', 'artist-names');
  names.append(el('h1', '', profile.name), el('p', 'artist-handle', handleText()));
  if (store.developerLogin) names.append(el('span', 'dev-label', 'Local developer profile'));
  identity.append(profileAvatar(profile), names, btn('Edit profile', () => profileEditor(), 'soft', 'edit'));
  const about = el('div', 'artist-about');
  about.append(el('h2', '', 'About me'), el('p', profile.bio ? '' : 'muted', profile.bio || 'Add a bio to introduce yourself.'));
  const counts = el('div', 'artist-counts');
  const works = store.library.length;
  const published = store.library.filter((r) => r.published).length;
  counts.append(
    el('span', '', `${works} ${works === 1 ? 'project' : 'projects'}`),
    el('span', '', `${published} published`),
  );
  head.append(identity, about, counts);
  return head;
}

function shelfCard(record) {
  const card = el('article', 'artist-work');
  const open = el('button', 'artist-cover');
  open.type = 'button';
  open.setAttribute('aria-label', `Edit ${record.title}`);
  open.append(cardCover(record));
  open.addEventListener('click', () => editWork(record));
  const info = el('div', 'work-info');
  info.append(el('strong', '', record.title), el('span', 'work-sub', record.stats));
  const actions = el('div', 'artist-work-actions');
  if (store.developerLogin) {
    const local = el('span', 'access-pill', 'On this device');
    local.prepend(icon('lock'));
    actions.append(local);
  } else {
    const pill = btn(record.published ? 'Published' : 'Private', () => visibility(record), 'access-pill',
      record.published ? 'explore' : 'lock');
    pill.title = 'Manage visibility';
    actions.append(pill);
  }
  actions.append(btn('Play', async () => {
    let project;
    try {
      project = await loadLibraryWork(record);
    } catch {
      toast('Could not open this project.');
      return;
    }
    preview(project);
  }, 'quiet', 'play'));
  card.append(open, info, actions);
  return card;
}

// Guest drafts on their way to the account's private backup, or why they are not.
function transferNotice(view) {
  const waiting = store.library.some((r) => r.pendingTransfer);
  if (!waiting && !transferState.message) return;
  const note = el('div', 'transfer-note');
  note.setAttribute('role', 'status');
  note.append(el('p', '', transferState.message || 'Moving guest drafts to your private account backup…'));
  if (!transferState.jobs.has(store.owner)) {
    note.append(btn('Retry backup', () => {
      refreshTransfers(store.owner);
      renderHub();
    }, 'soft'));
  }
  view.append(note);
}

export function profilePage(view) {
  if (gated()) {
    gate(view);
    return;
  }
  const profile = store.profile;
  view.append(header(profile));

  const title = el('div', 'shelf-head');
  title.append(el('h2', 'shelf-title', 'My studio'), btn('New project', () => navigate('Create'), 'soft', 'plus'));
  const row = el('div', 'filter-row');
  for (const name of filters) {
    const choice = btn(name, () => {
      page.filter = name;
      renderHub();
    }, page.filter === name ? 'chip chosen' : 'chip');
    choice.setAttribute('aria-pressed', String(page.filter === name));
    row.append(choice);
  }
  view.append(title, row);
  if (!store.developerLogin) transferNotice(view);

  const shown = store.library
    .filter((r) => page.filter === 'All work' || (page.filter === 'Animations') === (r.mode === 'animation'))
    .sort((a, b) => (Number(b.updated) || 0) - (Number(a.updated) || 0));
  if (shown.length) {
    const shelf = el('div', 'works-grid artist-shelf');
    shelf.append(...shown.map(shelfCard));
    view.append(shelf);
    drawMissingCovers();
  } else {
    view.append(el('p', 'empty-library', store.library.length ? 'No projects in this category yet.' : 'Create a project to start your studio.'));
  }
}
