// Which editor view shows: the drawing desk, the writing panel or the story map.
// Every switch stops the preview, since the canvas it plays on may go out of sight.
import { $ } from '../shell/dom.js';
import { editor } from '../desk/editor.js';
import { stop } from '../desk/draw.js';
import { renderMap } from './map.js';
import { setWritingFocus } from '../writing/panel.js';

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
  // Focus mode belongs to the writing view and ends whenever that is left.
  if (!editor.writerMode || editor.map) setWritingFocus(false);
  if (editor.map) renderMap();
}
