// Which editor view shows: the drawing desk, the writing panel or the story map.
// Every switch stops the preview, since the canvas it plays on may go out of sight.
import { $ } from '../shell/dom.js';
import { shell } from '../shell/nav.js';
import { editor } from '../desk/editor.js';
import { stop } from '../desk/draw.js';

// What the views themselves do once the view changed (the map draws itself when
// shown, the writing panel leaves focus mode when hidden), in wiring order.
const viewChanged = [];

export function onViewChanged(part) {
  viewChanged.push(part);
}

// Without `writing`, the writing panel stays only when it shows now and the map is
// not being opened; so opening the map always leaves the writing panel, and closing
// it later returns to the desk.
export function setMap(value, writing = !value && editor.writerMode) {
  // Animations never write.
  editor.writerMode = Boolean(writing) && editor.project.mode !== 'animation';
  document.body.classList.toggle('writing-mode', editor.writerMode);
  $('writingPanel').hidden = !editor.writerMode;
  $('writeTab').classList.toggle('active', editor.writerMode);
  stop();

  editor.map = Boolean(value);
  document.querySelector('.editor-layout > .editor').hidden = editor.map;
  document.querySelector('.editor-layout > .inspector').hidden = editor.map;
  $('mapView').hidden = !editor.map;
  $('mapTab').classList.toggle('active', editor.map);
  $('studioTab').classList.toggle('active', !editor.map && !editor.writerMode);
  for (const part of viewChanged) part();
}

// The back request's check for the editor's views: the map is a view inside the
// editor, so back leaves it before leaving the editor.
export function leaveMap() {
  if (shell.page !== 'Editor' || !editor.map) return false;
  setMap(false);
  return true;
}
