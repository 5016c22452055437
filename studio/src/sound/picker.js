// The "Narrator voice" panel: the seven cloud voices as cards whose samples
// play offline, "Hear sample", and the device styles and voices. Every picker
// on the page follows the same choice and the same device list.
import { el, btn, icon } from '../shell/dom.js';
import { prefs, setPrefs } from '../shell/prefs.js';
import { toast } from '../shell/notices.js';
import { nativeOp } from '../shell/host.js';
import { elevenVoices, narratorStyles, defaultNarrator, cloudVoiceById } from './voices.js';
import {
  narration, cloudVoice, voiceCatalog, narrationAvailable, speakNarration, stopReading, auditionVoice,
  narratorName, requestHostVoices,
} from './narration.js';

const sampleLine = 'The last train glides into the station. A paper lantern rises into the morning sky.';
// The cards' marks cycle through these, each with its own tone.
const marks = ['voice', 'star', 'book', 'layers'];

// Each picker's refresh, found through its panel so a removed picker costs nothing.
const refreshers = new WeakMap();

export function refreshPickers() {
  for (const panel of document.querySelectorAll('.narrator-picker')) refreshers.get(panel)?.();
}

const chosenId = () => prefs.narrator || defaultNarrator;

function card({ id, name, detail }, onChoose, mark = -1) {
  const button = btn('', () => onChoose(id, name), 'voice-card');
  button.dataset.voice = id;
  if (mark >= 0) {
    const round = el('span', `voice-mark tone-${mark % marks.length}`);
    round.append(icon(marks[mark % marks.length]));
    button.append(round);
  }
  const words = el('span', 'voice-words');
  words.append(el('strong', '', name), el('small', '', detail));
  button.append(words);
  return button;
}

function statusText() {
  const id = chosenId();
  if (id.startsWith('device/') && !voiceCatalog().some((v) => `device/${v.id}` === id)) {
    return 'Saved voice unavailable. Using the device default.';
  }
  return `Selected voice: ${narratorName(id)}`;
}

/** Builds the narrator picker into `container` and returns its panel. */
export function narratorPicker(container) {
  const panel = el('section', 'narrator-picker');
  const status = el('p', 'voice-status');
  status.setAttribute('role', 'status');

  const choose = (id, name) => {
    stopReading();
    if (cloudVoiceById(id) && id !== chosenId()) prefs.readAloud = false;
    prefs.narrator = id;
    try {
      setPrefs();
    } catch {
      // The choice holds for this visit.
    }
    refreshPickers();
    status.textContent = `Selected voice: ${name}`;
    const voice = cloudVoiceById(id);
    if (voice) auditionVoice(voice, status);
  };

  panel.append(el('h2', '', 'Narrator voice'), el('h3', '', 'ElevenLabs'), el('p', 'dialog-note',
    'Tap a voice to hear its sample, even offline. For your own story, sign in and turn on Read aloud to send the scene text to ElevenLabs. Device voices are available below.'));
  const grid = el('div', 'voice-grid');
  grid.append(...elevenVoices.map((voice, i) => card(voice, choose, i)));

  const sample = btn('Hear sample', () => {
    const voice = cloudVoice();
    if (voice) auditionVoice(voice, status);
    else speakNarration([sampleLine], (message) => { if (message) toast(message); });
  }, 'soft', 'voice');
  const sampleRow = el('div', 'voice-sample-row');
  sampleRow.append(sample, status);

  const device = el('details', 'device-voices');
  device.append(el('summary', '', 'Device voices'));
  const deviceGrid = el('div', 'voice-grid');
  const deviceNote = el('p', 'dialog-note');
  device.append(deviceGrid, deviceNote);
  panel.append(grid, sampleRow, device);
  const missing = el('p', 'dialog-note', 'Voice playback is unavailable in this browser.');

  const refresh = () => {
    // Focus stays on the same voice when its card is made again.
    const focused = panel.contains(document.activeElement) ? document.activeElement.dataset?.voice : undefined;
    const voices = voiceCatalog();
    deviceGrid.replaceChildren(
      ...narratorStyles.map((style) => card(style, choose)),
      ...voices.map((v) => card({
        id: `device/${v.id}`,
        name: v.name,
        detail: [v.lang, v.local ? 'On device' : 'Online'].filter(Boolean).join(' · '),
      }, choose)),
    );
    const waiting = Boolean(nativeOp('requestVoices')) && !narration.nativeCatalog;
    deviceNote.textContent = waiting ? 'Loading device voices…' : voices.length ? '' : 'Your device has not listed any additional voices.';
    deviceNote.hidden = !deviceNote.textContent;
    const id = chosenId();
    for (const button of panel.querySelectorAll('.voice-card')) button.setAttribute('aria-pressed', String(button.dataset.voice === id));
    if (focused) panel.querySelector(`.voice-card[data-voice="${CSS.escape(focused)}"]`)?.focus();
    const available = narrationAvailable();
    sample.disabled = !available;
    if (available) missing.remove();
    else panel.append(missing);
  };
  refreshers.set(panel, () => {
    refresh();
    status.textContent = statusText();
  });
  refresh();
  status.textContent = statusText();
  requestHostVoices();
  container.append(panel);
  return panel;
}
