// The writing panel: a story scene as a manuscript page. Keeps the manuscript and
// the scene details' Dialogue box on one text, counts the words, pages through
// the scenes, inserts the reader's-name placeholder and switches focus mode.
import { $, icon } from '../shell/dom.js';
import { save } from '../shell/saving.js';
import { editor, onRender } from '../desk/editor.js';
import { selectScene, addScene } from '../story/scenes.js';
import { setMap, onViewChanged } from '../story/views.js';
import { storyText } from '../story/script.js';
import { wordCountLabel } from './words.js';

const NAME_PLACEHOLDER = '[name]';

// The text area of the panel that last had the focus; "[name]" goes there.
let lastWritingField = null;

export function syncWriting() {
  const text = editor.scene.dialogue;
  // A box that already holds the text is left alone, so the caret of the box
  // being typed in stays put.
  for (const id of ['dialogue', 'manuscript']) {
    const box = $(id);
    if (box.value !== text) box.value = text;
  }
  $('wordCount').textContent = wordCountLabel(storyText(editor.scene));
}

export function setWritingFocus(focused) {
  document.body.classList.toggle('writer-focus', focused);
  const button = $('focusWriting');
  button.setAttribute('aria-pressed', String(focused));
  button.replaceChildren(icon('panels'), focused ? 'Exit focus' : 'Focus mode');
}

// The panel's part of bringing the editor in line with the open work: the text
// and the folio with its page turns.
function renderPanel() {
  syncWriting();
  const { scenes } = editor.project;
  const at = scenes.indexOf(editor.scene);
  $('folio').textContent = `Scene ${at + 1} of ${scenes.length}`;
  $('previousPage').disabled = at <= 0;
  $('nextPage').disabled = at >= scenes.length - 1;
}

function typedPassage(event) {
  editor.scene.dialogue = event.target.value;
  syncWriting();
  save();
}

function turnPage(step) {
  const { scenes } = editor.project;
  const next = scenes[scenes.indexOf(editor.scene) + step];
  if (next) selectScene(next);
}

function insertName() {
  const panel = $('writingPanel');
  const remembered = lastWritingField?.isConnected && panel.contains(lastWritingField);
  const box = remembered ? lastWritingField : $('manuscript');
  box.focus();
  box.setRangeText(NAME_PLACEHOLDER, box.selectionStart, box.selectionEnd, 'end');
  // The field's own handler stores and saves, as if the maker had typed it.
  box.dispatchEvent(new Event('input', { bubbles: true }));
}

function toggleFocus() {
  setWritingFocus(!document.body.classList.contains('writer-focus'));
  $('manuscript').focus();
}

export function wireWriting() {
  $('manuscript').addEventListener('input', typedPassage);
  $('dialogue').addEventListener('input', typedPassage);
  $('writingPanel').addEventListener('focusin', (event) => {
    if (event.target instanceof HTMLTextAreaElement) lastWritingField = event.target;
  });
  $('insertName').addEventListener('click', insertName);
  $('writeNext').addEventListener('click', addScene);
  $('focusWriting').addEventListener('click', toggleFocus);
  $('previousPage').addEventListener('click', () => turnPage(-1));
  $('nextPage').addEventListener('click', () => turnPage(1));
  $('writeTab').addEventListener('click', () => setMap(false, true));
  onRender(renderPanel);
  // Focus mode belongs to the writing view and ends whenever that is left.
  onViewChanged(() => {
    if (!editor.writerMode || editor.map) setWritingFocus(false);
  });
}
