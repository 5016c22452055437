// The script lines of the writing panel and the cast who speak them: speaker
// buttons, the line editors, the speaker chooser and the character editor.
import { $, el, btn, iconBtn, icon, field } from '../shell/dom.js';
import { dialog, dismiss, confirmAction } from '../shell/dialog.js';
import { save } from '../shell/saving.js';
import { uid } from '../document/project.js';
import { elevenVoices } from '../document/voices.js';
import { editor, onRender } from '../desk/editor.js';
import { characterFace } from '../story/script.js';
import { readerText } from '../story/reading.js';
import { syncWriting } from './panel.js';
import { portraitPad } from './portrait.js';

const NAME_MAX = 48;
const LINE_MAX = 180;
const fallbackLine = 'The last train is almost here.';

// Voice samples and spoken test lines: { cloudVoice, auditionVoice,
// speakNarration, stopReading, accountActive }, registered by narration.
let narrator = null;

export function setNarrator(ops) {
  narrator = ops;
}

const castOf = (p) => (Array.isArray(p.characters) ? p.characters : []);
// Narration has no id, so an absent or empty speaker never matches a member.
const memberOf = (speaker) => (speaker ? castOf(editor.project).find((c) => c.id === speaker) : undefined);

function narrationGlyph() {
  const glyph = el('span', 'narration-glyph');
  glyph.append(icon('book'));
  return glyph;
}

// `line` is the scene itself for line 1, whose speaker is the scene's own.
export function speakerButton(line, number) {
  const member = memberOf(line.speaker);
  const name = member ? member.name : 'Narration';
  const button = btn('', () => chooseSpeaker(line), 'speaker-button');
  button.setAttribute('aria-label', `Speaker for line ${number}: ${name}`);
  button.append(member ? characterFace(member) : narrationGlyph(), el('span', 'speaker-label', name), icon('next'));
  return button;
}

export function renderScriptLines() {
  const { project, scene } = editor;
  if (project.mode === 'animation') return;
  $('firstSpeaker').replaceChildren(speakerButton(scene, 1));
  const lines = Array.isArray(scene.lines) ? scene.lines : [];
  $('scriptLines').replaceChildren(...lines.map((line, i) => lineEditor(scene, line, i + 2)));
}

function lineEditor(scene, line, number) {
  const block = el('div', 'script-line');
  const head = el('div', 'script-line-head');
  head.append(speakerButton(line, number), iconBtn(`Remove line ${number}`, () => removeLine(scene, line), 'trash'));
  const text = el('textarea', 'line-text');
  text.value = line.text;
  text.spellcheck = true;
  text.placeholder = 'Write the next line…';
  text.setAttribute('aria-label', `Line ${number}`);
  text.addEventListener('input', () => {
    line.text = text.value;
    syncWriting();
    save();
  });
  block.append(head, text);
  return block;
}

function removeLine(scene, line) {
  const drop = () => {
    const at = scene.lines.indexOf(line);
    if (at >= 0) scene.lines.splice(at, 1);
    save();
    renderScriptLines();
    syncWriting();
  };
  if (line.text.trim()) confirmAction('Remove this line?', line.text, 'Remove line', drop);
  else drop();
}

export function addScriptLine() {
  const { scene } = editor;
  if (!Array.isArray(scene.lines)) scene.lines = [];
  scene.lines.push({ text: '' });
  save();
  renderScriptLines();
  $('scriptLines').lastElementChild?.querySelector('textarea')?.focus();
}

export function chooseSpeaker(line) {
  const body = dialog('Choose a speaker');
  const pick = (speaker) => {
    line.speaker = speaker;
    save();
    renderScriptLines();
    dismiss();
  };
  const list = el('div', 'speaker-choices');
  const narration = btn('Narration', () => pick(''), 'cast-choice');
  narration.prepend(narrationGlyph());
  list.append(narration);
  for (const member of castOf(editor.project)) {
    const row = el('div', 'cast-row');
    const choose = btn('', () => pick(member.id), 'cast-choice');
    choose.append(characterFace(member), el('span', 'speaker-label', member.name));
    row.append(choose, iconBtn(`Edit ${member.name}`, () => editCharacter(member, line), 'edit'));
    list.append(row);
  }
  list.append(btn('New character', () => editCharacter(null, line), 'dashed', 'plus'));
  body.append(list);
}

// A fresh id no member of the cast uses yet.
function castId(cast) {
  let id = uid();
  while (cast.some((c) => c.id === id)) id = uid();
  return id;
}

// Speaks the line the dialog was opened for in `voice`; without an account a
// cloud narrator can only play the voice's sample.
function testLine(line, voice, statusLine) {
  const written = 'dialogue' in line ? line.dialogue : line.text;
  const text = Array.from(String(written || fallbackLine).trim()).slice(0, LINE_MAX).join('') || fallbackLine;
  const cloud = narrator.cloudVoice();
  if (cloud && !narrator.accountActive()) {
    narrator.auditionVoice(voice ?? cloud.id, statusLine);
    statusLine.textContent = 'Playing a sample. Sign in to hear your own line.';
    return;
  }
  const said = readerText(text);
  narrator.speakNarration([voice ? { text: said, voice } : { text: said }], (message, clip) => {
    statusLine.replaceChildren(message);
    if (clip) statusLine.append(clip);
  });
}

function voiceGroup(current, onChange, test) {
  const group = el('fieldset', 'voice-group');
  group.append(el('legend', '', 'Character voice'));
  const options = el('div', 'voice-options');
  const statusLine = el('p', 'voice-status');
  statusLine.setAttribute('role', 'status');
  const buttons = [];
  for (const option of [{ id: undefined, name: 'Use narrator' }, ...elevenVoices]) {
    const button = btn(option.name, () => {
      narrator?.stopReading();
      onChange(option.id);
      for (const [other, id] of buttons) {
        other.setAttribute('aria-pressed', String(id === option.id));
        other.classList.toggle('chosen', id === option.id);
      }
      statusLine.textContent = option.id ? '' : 'Uses the reader’s narrator.';
      if (option.id) narrator?.auditionVoice(option.id, statusLine);
    }, 'voice-option');
    button.setAttribute('aria-pressed', String(option.id === current));
    button.classList.toggle('chosen', option.id === current);
    buttons.push([button, option.id]);
    options.append(button);
  }
  group.append(options);
  if (narrator) {
    group.append(el('p', 'dialog-note', narrator.cloudVoice()
      ? 'Tap a voice to hear a sample. When signed in, Test line sends this line to ElevenLabs.'
      : 'Tap a voice to hear its sample. Test line uses a matching voice style on your device.'));
  }
  group.append(statusLine);
  if (narrator) group.append(btn('Test line', () => test(statusLine), 'soft', 'voice'));
  return group;
}

export function editCharacter(existing, line) {
  const body = dialog(existing ? 'Edit character' : 'New character', 'character-dialog');
  const { wrap, input: name } = field('Character name', existing?.name ?? '');
  name.maxLength = NAME_MAX;

  // No voice means the reader's narrator reads the character.
  let pendingVoice = existing?.voice;
  const voices = voiceGroup(pendingVoice, (id) => { pendingVoice = id; }, (statusLine) => testLine(line, pendingVoice, statusLine));

  const errorLine = el('p', 'form-error');
  errorLine.setAttribute('role', 'alert');
  const saveButton = btn('Save character', () => {
    const typed = name.value.trim();
    if (!typed) {
      errorLine.textContent = 'Enter a name for your character.';
      name.focus();
      return;
    }
    const cast = castOf(editor.project);
    const member = existing ?? { id: castId(cast) };
    member.name = typed;
    if (pendingVoice) member.voice = pendingVoice;
    else delete member.voice;
    if (pad.drawn() || pad.shown()) member.portrait = pad.png();
    // A stored portrait that could not be shown here is kept as it was rather
    // than replaced by an empty pad.
    else member.portrait = existing?.portrait ?? '';
    if (!existing) {
      if (!Array.isArray(editor.project.characters)) editor.project.characters = cast;
      editor.project.characters.push(member);
    }
    line.speaker = member.id;
    save();
    renderScriptLines();
    dismiss();
  }, 'primary');
  const pad = portraitPad({ portrait: existing?.portrait ?? '', saveButton, errorLine });

  const portrait = el('div', 'portrait-section');
  portrait.append(el('p', 'dialog-note', 'Draw or import a portrait, or use the character’s initial.'), pad.canvas, pad.tools);
  const buttons = el('div', 'dialog-buttons');
  buttons.append(saveButton);
  body.append(wrap, voices, portrait, errorLine, buttons);
  if (!existing) name.focus();
}

export function wireCast() {
  $('addScriptLine').addEventListener('click', addScriptLine);
  onRender(renderScriptLines);
}
