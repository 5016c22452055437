// The read-aloud row of the reading page: "Read aloud" turns automatic reading
// of every scene on or off, "Read again" starts this scene over, and a status
// line tells how the narration goes.
import { el, btn } from '../shell/dom.js';
import { prefs, setPrefs } from '../shell/prefs.js';
import { readerText } from '../story/reading.js';
import { sceneChunks } from './chunks.js';
import { cloudVoice, narrationAvailable, speakNarration, stopReading } from './narration.js';

/** Appends the row for scene `s` of `source` to `column`, and reads at once when Read aloud is on. */
export function storyReader(column, source, s) {
  const chunks = sceneChunks(source, s, readerText);
  const row = el('div', 'read-controls');
  const status = el('p', 'read-status');
  status.setAttribute('role', 'status');

  const report = (message, clip) => {
    status.replaceChildren(message);
    if (clip) status.append(clip);
  };
  const read = () => speakNarration(chunks, report);

  const note = el('p', 'read-note', 'Read aloud sends this scene to ElevenLabs.');
  const toggle = btn('Read aloud', flip, 'soft', 'voice');
  const again = btn('Read again', read, 'quiet');
  const missing = el('p', 'read-note', 'Read aloud is unavailable in this browser.');
  row.append(note, toggle, again, status, missing);

  // The same elements stay, so the toggle keeps keyboard focus when pressed.
  const render = () => {
    const available = narrationAvailable();
    const on = prefs.readAloud === true && available;
    note.hidden = !cloudVoice();
    toggle.setAttribute('aria-pressed', String(on));
    toggle.disabled = !available || !chunks.length;
    again.hidden = !on || !chunks.length;
    missing.hidden = available;
  };

  function flip() {
    prefs.readAloud = prefs.readAloud !== true;
    try {
      setPrefs();
    } catch {
      // The choice holds for this visit.
    }
    render();
    if (prefs.readAloud) {
      read();
    } else {
      stopReading();
      status.replaceChildren();
    }
  }

  render();
  column.append(row);
  if (prefs.readAloud === true && narrationAvailable() && chunks.length) read();
  return row;
}
