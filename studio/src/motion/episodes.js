// Series and episodes: the player's title block with the episode list and its
// drawer, and the editor's "Video settings" / "Manage episodes" dialog. A series
// only grows: episodes are added and renamed, never removed or reordered.
import { $, el, btn, iconBtn, pic, relabel } from '../shell/dom.js';
import { dialog, dismiss, askName } from '../shell/dialog.js';
import { save } from '../shell/saving.js';
import { blankScene, isSeries } from '../document/project.js';
import { editor, render, onRender } from '../desk/editor.js';
import { thumb } from '../desk/paint.js';
import { selectScene } from '../story/scenes.js';
import { episodeDuration } from './timeline.js';

const episodeLine = (source, s) => `${source.title} · Episode ${source.scenes.indexOf(s) + 1}`;

function episodeRow(source, s, choose) {
  const row = el('button', 'episode-choice');
  row.type = 'button';
  const picture = el('span', 'episode-picture');
  picture.append(pic(thumb(s, Math.floor(s.frames.length / 2)), 'episode-thumb'), el('span', 'episode-time', episodeDuration(s)));
  const words = el('span', 'episode-words');
  const small = el('small', 'episode-number');
  words.append(small, el('strong', '', s.name));
  row.append(picture, words);
  row.addEventListener('click', () => choose(s, row));
  return { row, small };
}

/**
 * The title block under the film and, for a series, the episode list and the
 * floating drawer. `onSelect(scene)` switches episodes; options: copy, creator,
 * and addCopy (adds the work to the library).
 */
export function watchDetails(body, source, onSelect, options = {}) {
  const series = isSeries(source);
  const section = el('section', 'watch-details');
  const info = el('div', 'watch-info');
  const kicker = el('p', 'kicker');
  const heading = el('h1');
  const credit = el('p', 'muted watch-credit');
  info.append(kicker, heading, credit);
  if (options.copy && options.addCopy) {
    const copy = btn('Make a copy', async () => {
      copy.disabled = true;
      try {
        await options.addCopy();
      } finally {
        copy.disabled = false;
      }
    }, 'soft', 'copy');
    info.append(copy);
  }
  section.append(info);
  body.append(section);
  const result = { section, info, epButton: null, drawer: null, show: () => {}, setDrawer: () => {} };

  const rows = [];
  let episodesButton = null;
  let drawer = null;
  const setDrawer = (open) => {
    if (!drawer) return;
    drawer.hidden = !open;
    episodesButton.setAttribute('aria-expanded', String(open));
  };
  const choose = (s, row) => {
    setDrawer(false);
    onSelect(s);
    // A row of the closed drawer can no longer hold the focus.
    if (!row.checkVisibility()) episodesButton.focus({ preventScroll: true });
  };
  if (series) {
    const queue = el('div', 'watch-queue');
    queue.append(el('h2', '', 'Episodes'));
    drawer = el('div', 'episode-drawer');
    drawer.hidden = true;
    const head = el('div', 'episode-drawer-head');
    head.append(el('h2', '', 'Episodes'), iconBtn('Close episodes', () => {
      setDrawer(false);
      episodesButton.focus();
    }, 'close'));
    drawer.append(head);
    for (const s of source.scenes) {
      const listed = episodeRow(source, s, choose);
      const drawn = episodeRow(source, s, choose);
      queue.append(listed.row);
      drawer.append(drawn.row);
      rows.push({ s, ...listed }, { s, ...drawn, inDrawer: true });
    }
    section.append(queue);
    body.append(drawer);
    episodesButton = btn('Episodes', () => {
      const open = drawer.hidden;
      setDrawer(open);
      if (open) rows.find((r) => r.inDrawer && r.row.classList.contains('current'))?.row.focus({ preventScroll: true });
    }, 'soft', 'layers');
    episodesButton.setAttribute('aria-expanded', 'false');
  }

  result.epButton = episodesButton;
  result.drawer = drawer;
  result.setDrawer = setDrawer;
  result.show = (s, finished) => {
    const title = body.querySelector('.dialog-head h2');
    if (series) {
      const small = episodeLine(source, s);
      title.replaceChildren(el('small', 'episode-line', small), el('span', '', s.name));
      kicker.textContent = small;
      heading.textContent = s.name;
    } else {
      title.textContent = source.title;
      kicker.textContent = 'Single video';
      heading.textContent = source.title;
    }
    credit.textContent = [options.creator, episodeDuration(s)].filter(Boolean).join(' · ');
    for (const r of rows) {
      r.row.classList.toggle('current', r.s === s);
      const n = source.scenes.indexOf(r.s) + 1;
      r.small.textContent = `Episode ${n}${finished.has(r.s.id) ? ' · ✓ Watched' : ''}`;
    }
  };
  return result;
}

// --- The editor's episode dialog ---------------------------------------------

function rename(title, value, apply) {
  askName(title, value, (name) => {
    apply(name);
    save();
    render();
  });
}

function videoSettings() {
  const work = editor.project;
  const body = dialog('Video settings');
  const row = el('div', 'dialog-buttons');
  row.append(
    btn('Rename video', () => rename('Video title', work.title, (name) => { work.title = name; }), 'soft', 'edit'),
    btn('Make a series', () => askName('First episode title', work.title, (name) => {
      work.videoFormat = 'series';
      editor.scene.name = name;
      save();
      render();
      editEpisodes();
    }), 'primary', 'layers'),
  );
  body.append(el('p', 'dialog-note', work.title), row);
}

function manageEpisodes() {
  const work = editor.project;
  const body = dialog('Manage episodes');
  body.append(el('p', 'dialog-note', work.title), btn('Rename series', () => askName('Series title', work.title, (name) => {
    work.title = name;
    save();
    render();
    editEpisodes();
  }), 'soft', 'edit'));
  const list = el('div', 'episode-edit-list');
  work.scenes.forEach((s, i) => {
    const n = i + 1;
    const row = el('div', 'episode-edit-row');
    const open = btn(`E${n} · ${s.name}`, () => {
      dismiss();
      selectScene(s);
    }, s === editor.scene ? 'soft current' : 'soft');
    row.append(open, iconBtn(`Rename episode ${n}`, () => askName('Episode title', s.name, (name) => {
      s.name = name;
      save();
      render();
      editEpisodes();
    }), 'edit'));
    list.append(row);
  });
  body.append(list);
  const actions = el('div', 'dialog-buttons');
  if (work.scenes.length === 1) {
    actions.append(btn('Use as single video', () => {
      work.videoFormat = 'single';
      dismiss();
      save();
      render();
    }, 'soft'));
  }
  actions.append(btn('Add episode', () => askName('New episode title', '', (name) => {
    const s = blankScene(name);
    work.scenes.push(s);
    selectScene(s);
    save();
  }), 'primary', 'plus'));
  body.append(actions);
}

export function editEpisodes() {
  if (isSeries(editor.project)) manageEpisodes();
  else videoSettings();
}

function renderEpisodeButton() {
  const button = $('episodeManager');
  const animation = editor.project.mode === 'animation';
  button.hidden = !animation;
  if (animation) relabel(button, isSeries(editor.project) ? 'Manage episodes' : 'Video settings');
}

export function wireEpisodes() {
  $('episodeManager').addEventListener('click', editEpisodes);
  onRender(renderEpisodeButton);
}
