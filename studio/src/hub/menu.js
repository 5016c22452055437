// The editor's project menu: rename, export, open and start works from one place.
import { $, el, btn } from '../shell/dom.js';
import { dialog, dismiss } from '../shell/dialog.js';
import { navigate } from '../shell/nav.js';
import { editor } from '../desk/editor.js';
import { exportProject } from '../desk/files.js';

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
    btn('Open project…', () => {
      dismiss();
      $('openFile').click();
    }, '', 'folder'),
    btn('New project', () => {
      dismiss();
      navigate('Create');
    }, '', 'plus'),
  );
  body.append(list);
}

export function wireMenu() {
  $('projectMenu').addEventListener('click', menu);
}
