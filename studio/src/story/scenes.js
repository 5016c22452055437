// The editor's frame around the desk: the scene list and chooser, the scene heading,
// the scene details (choices, background, ending), adding and renaming scenes and
// the work, and selecting a scene or a whole new work.
import { $, el, iconBtn, icon, field, pad } from '../shell/dom.js';
import { askName, confirmAction, dismiss } from '../shell/dialog.js';
import { save } from '../shell/saving.js';
import { reducedMotion } from '../shell/prefs.js';
import { blankScene, isSeries } from '../document/project.js';
import { importBackground } from '../desk/files.js';
import { editor, render, onRender, onFrameEdited } from '../desk/editor.js';
import { stop, renderFrames } from '../desk/draw.js';
import { thumbPic, invalidate, redraw } from '../desk/paint.js';
import { editorCamera } from '../desk/camera.js';
import { setMap } from './views.js';

// Value of the destination option that creates a scene instead of choosing one.
const NEW_SCENE = '__new';
const CHOICE_TEXT_MAX = 120;
const MEMORY_MAX = 80;

// The 1-based position of the scene, at least two digits.
export const num = (s) => pad(editor.project.scenes.indexOf(s) + 1);

export function kind(s) {
  if (s.ending) return 'Ending';
  return editor.project.scenes[0] === s ? 'Start scene' : 'Scene';
}

export function resetProject(p) {
  editorCamera.reset();
  dismiss();
  editor.lastPath = [];
  editor.lastRoutes = [];
  editor.project = p;
  setMap(false, false);
  selectScene(p.scenes[0]);
}

export function selectScene(s) {
  stop();
  editor.pen = null;
  editor.scene = s;
  if (editor.writerMode && !reducedMotion()) {
    $('writingPanel').animate(
      [{ opacity: 0.68, transform: 'translateY(5px)' }, { opacity: 1, transform: 'none' }],
      { duration: 200, easing: 'ease-out' },
    );
  }
  editor.fi = 0;
  editor.redoStack = [];
  render();
}

// The scene frame's part of bringing the editor in line with the open work.
function renderSceneFrame() {
  const { project, scene } = editor;
  $('projectName').textContent = project.title;
  // Phones have no scene list: the top bar names the work.
  $('barTitle').textContent = project.title;

  // A single video is its work: its heading follows the work's title.
  const single = project.mode === 'animation' && !isSeries(project);
  $('sceneHeading').textContent = single ? project.title : scene.name;
  $('sceneNumber').textContent = 'SCENE ' + num(scene);
  const badge = $('sceneBadge');
  badge.textContent = kind(scene);
  badge.hidden = badge.textContent === 'Scene';

  $('ending').checked = scene.ending;
  $('paper').value = scene.paper;
  document.documentElement.style.setProperty('--paper', scene.paper);
  $('clearImage').hidden = !scene.bg;

  renderScenes();
  renderChoices();
}

export function renderScenes() {
  const { project, scene: current } = editor;
  const list = $('sceneList');
  const chooser = $('sceneSelect');
  $('sceneCount').textContent = String(project.scenes.length);
  list.replaceChildren();
  chooser.replaceChildren();
  for (const s of project.scenes) {
    const button = el('button', s === current ? 'scene-button current' : 'scene-button');
    button.type = 'button';
    if (s === current) button.setAttribute('aria-current', 'true');
    const text = el('span', 'scene-text');
    text.append(el('strong', '', s.name), el('span', 'scene-kind', num(s) + ' · ' + kind(s)));
    button.append(thumbPic(s, 0, 'scene-thumb'), text);
    button.addEventListener('click', () => {
      setMap(false);
      selectScene(s);
    });
    list.append(button);

    const option = el('option', '', num(s) + ' · ' + s.name);
    option.value = s.id;
    option.selected = s === current;
    chooser.append(option);
  }
}

// Only the picture of one scene changed: its thumbnail in the list alone is drawn again.
function renderSceneThumb(s) {
  const button = $('sceneList').children[editor.project.scenes.indexOf(s)];
  button?.querySelector('.scene-thumb')?.replaceWith(thumbPic(s, 0, 'scene-thumb'));
}

export function renderChoices() {
  const { scene } = editor;
  $('choiceCount').textContent = String(scene.choices.length);
  $('addChoice').disabled = scene.ending;
  $('choices').replaceChildren(...scene.choices.map((c, i) => choiceCard(c, i + 1)));
}

function choiceCard(choice, n) {
  const card = el('div', 'choice-card');

  const head = el('div', 'choice-head');
  const text = el('input', 'choice-text');
  text.type = 'text';
  text.maxLength = CHOICE_TEXT_MAX;
  text.value = choice.text;
  text.setAttribute('aria-label', `Choice ${n} text`);
  text.addEventListener('input', () => {
    choice.text = text.value;
    save();
  });
  const remove = iconBtn(`Remove choice ${n}`, () => {
    const list = editor.scene.choices;
    const at = list.indexOf(choice);
    if (at >= 0) list.splice(at, 1);
    save();
    renderChoices();
  }, 'close');
  head.append(el('span', 'choice-dot'), text, remove);

  const route = el('div', 'choice-route');
  const destination = el('select', 'choice-destination');
  destination.setAttribute('aria-label', `Choice ${n} destination`);
  destination.append(option('', 'Choose destination'));
  for (const s of editor.project.scenes) destination.append(option(s.id, s.name));
  destination.append(option(NEW_SCENE, '+ Create next scene'));
  destination.value = choice.to;
  destination.addEventListener('change', () => {
    if (destination.value !== NEW_SCENE) {
      choice.to = destination.value;
      save();
      return;
    }
    destination.value = choice.to;
    askName('Create next scene', '', (name) => {
      const next = blankScene(name);
      editor.project.scenes.push(next);
      choice.to = next.id;
      save();
      render();
    });
  });
  route.append(icon('arrow'), destination);

  // The gate shows on the card while the memory fields are folded away.
  const tags = el('div', 'memory-tags');
  const showTags = () => tags.replaceChildren(...memoryTags(choice));
  showTags();
  const memory = el('details', 'choice-memory');
  memory.append(
    el('summary', '', 'Choice memory'),
    memoryField('Remember when chosen', choice, 'remember', showTags),
    memoryField('Requires earlier memory', choice, 'requires', showTags),
  );

  card.append(head, route, tags, memory);
  return card;
}

/** What a choice needs and what it records, as small labels for cards and the map. */
export function memoryTags(choice) {
  const tag = (cls, glyph, text) => {
    const label = el('span', `memory-tag ${cls}`, text);
    label.prepend(icon(glyph));
    return label;
  };
  const tags = [];
  if (choice.requires) tags.push(tag('needs', 'lock', `Needs: ${choice.requires}`));
  if (choice.remember) tags.push(tag('records', 'star', `Remembers: ${choice.remember}`));
  return tags;
}

function option(value, label) {
  const item = el('option', '', label);
  item.value = value;
  return item;
}

// The field keeps what was typed; the document keeps it without surrounding spaces.
function memoryField(label, choice, key, changed) {
  const { wrap, input } = field(label, choice[key] ?? '');
  input.placeholder = 'e.g. found the radio';
  input.maxLength = MEMORY_MAX;
  input.addEventListener('input', () => {
    choice[key] = input.value.trim();
    save();
    changed();
  });
  return wrap;
}

function addChoice() {
  const { scene } = editor;
  if (scene.ending) return;
  scene.choices.push({ text: 'New choice', to: '' });
  save();
  renderChoices();
  const input = $('choices').lastElementChild?.querySelector('.choice-text');
  input?.focus();
  input?.select();
}

export function addScene() {
  askName('New scene', '', (name) => {
    const s = blankScene(name);
    editor.project.scenes.push(s);
    setMap(false);
    selectScene(s);
    save();
  });
}

function changeEnding() {
  const box = $('ending');
  const s = editor.scene;
  if (box.checked && s.choices.length) {
    // The tick waits for the confirmation, so cancelling leaves everything as it was.
    box.checked = false;
    confirmAction('Make this an ending?', 'This will remove the choices from this scene.', 'Make ending', () => {
      s.choices = [];
      s.ending = true;
      save();
      render();
    });
    return;
  }
  s.ending = box.checked;
  save();
  render();
}

// Called on every step of the colour picker's drag, so only what shows the
// paper is drawn again: the canvas, the frame strip and the scene's picture.
function changePaper() {
  const s = editor.scene;
  s.paper = $('paper').value;
  document.documentElement.style.setProperty('--paper', s.paper);
  invalidate(s);
  save();
  renderFrames();
  redraw();
  renderSceneThumb(s);
}

function clearImage() {
  const s = editor.scene;
  s.bg = '';
  s.look = 0;
  invalidate(s);
  save();
  render();
}

function importChosenImage() {
  const input = $('imageFile');
  const file = input.files?.[0];
  // Cleared at once so choosing the same file again fires another change.
  input.value = '';
  if (!file) return;
  // The picture belongs to the scene shown when it was chosen, even if decoding
  // finishes after another scene was selected.
  const s = editor.scene;
  importBackground(file, s, () => {
    invalidate(s);
    save();
    render();
  });
}

function renameScene() {
  const s = editor.scene;
  askName('Rename scene', s.name, (name) => {
    s.name = name;
    save();
    render();
  });
}

function renameProject() {
  const p = editor.project;
  askName('Rename project', p.title, (name) => {
    p.title = name;
    save();
    render();
  });
}

function chooseScene() {
  const s = editor.project.scenes.find((item) => item.id === $('sceneSelect').value);
  if (!s) return;
  setMap(false);
  selectScene(s);
}

export function wireScenes() {
  $('projectName').addEventListener('click', renameProject);
  for (const id of ['newScene', 'addScene', 'mobileAdd']) $(id).addEventListener('click', addScene);
  $('sceneSelect').addEventListener('change', chooseScene);
  $('renameScene').addEventListener('click', renameScene);
  $('addChoice').addEventListener('click', addChoice);
  $('ending').addEventListener('change', changeEnding);
  $('paper').addEventListener('input', changePaper);
  $('importImage').addEventListener('click', () => $('imageFile').click());
  $('imageFile').addEventListener('change', importChosenImage);
  $('clearImage').addEventListener('click', clearImage);
  $('studioTab').addEventListener('click', () => setMap(false, false));
  $('mapTab').addEventListener('click', () => setMap(true));
  onRender(renderSceneFrame);
  // Scene thumbnails show first frames only.
  onFrameEdited((s, index) => {
    if (index === 0) renderSceneThumb(s);
  });
}
