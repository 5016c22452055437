// The editor's project menu: rename, export, open and start works from one place.
import { $, el, btn } from '../shell/dom.js';
import { dialog, dismiss } from '../shell/dialog.js';
import { navigate } from '../shell/nav.js';
import { editor } from '../desk/editor.js';
import { exportProject } from '../desk/files.js';
import { exportPlayableStory } from './export-story.js';
import { tutorial, currentEditorGuide } from '../guidance/tours.js';
import { store } from '../shell/storage.js';
import { accountActive } from '../online/connection.js';
import { visibility } from '../online/publish.js';
import { exportAnimation } from './export-animation.js';

export function menu() {
  const body = dialog('Project');
  body.append(el('p', 'dialog-note', editor.project.title + ' · ' + $('saved').textContent));
  const list = el('div', 'dialog-menu');
  list.append(
    // The rename dialog takes this menu's place in the one dialog.
    btn('Rename project', () => $('projectName').click(), '', 'edit'),
    btn('Export project', () => {
      dismiss();
      exportProject(editor.project);
    }, '', 'save'),
  );
  // A story also goes out as one page that plays from disk.
  if (editor.project.mode !== 'animation') {
    list.append(btn('Export playable story', () => {
      dismiss();
      exportPlayableStory(editor.project);
    }, '', 'book'));
  }
  // An animation also goes out as a GIF or a video.
  if (editor.project.mode === 'animation') {
    list.append(btn('Export animation', () => exportAnimation(editor.project, editor.scene), '', 'film'));
  }
  list.append(
    btn('Open project…', () => {
      dismiss();
      $('openFile').click();
    }, '', 'folder'),
    btn('New project', () => {
      dismiss();
      navigate('Create');
    }, '', 'plus'),
    btn('Project tutorial', () => tutorial(currentEditorGuide()), '', 'book'),
  );
  // Publishing is for a work of the signed-in account open here.
  const work = store.currentWork;
  if (work && accountActive() && work.owner === store.owner) {
    list.append(btn('Manage visibility', () => visibility(work), '', 'explore'));
  }
  body.append(list);
}

export function wireMenu() {
  $('projectMenu').addEventListener('click', menu);
}
