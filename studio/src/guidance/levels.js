// The simple and advanced working levels: the switch on the shelves and in the
// editor's mode strip, and what each level shows of the editor (the style rules
// read the body's guide mark).
import { $, el, btn } from '../shell/dom.js';
import { prefs, setPrefs } from '../shell/prefs.js';
import { editor } from '../desk/editor.js';
import { setWritingFocus } from '../writing/panel.js';
import { levelLines } from './steps.js';
import { guideFor, currentEditorGuide, tutorial, endTour, firstEditorTour } from './tours.js';

const levelKey = (subject) => (subject === 'writing' ? 'writingLevel' : 'animationLevel');

// The shelves' slides come from the layer above; the editor's form uses tours.
let shelfSlides = null;
export function offerShelfSlides(show) {
  shelfSlides = show;
}

export function modeControls(subject, inEditor) {
  const title = subject === 'writing' ? 'Writing mode' : 'Animation mode';
  const block = el('section', 'mode-controls');
  block.append(el('h2', '', title));
  const group = el('div', 'level-switch');
  group.setAttribute('role', 'group');
  group.setAttribute('aria-label', title);
  const line = el('p', 'muted level-line', levelLines[guideFor(subject)]);
  const mark = () => {
    for (const button of group.children) button.setAttribute('aria-pressed', String(button.dataset.level === prefs[levelKey(subject)]));
    line.textContent = levelLines[guideFor(subject)];
  };
  for (const [level, label] of [['simple', 'Simple'], ['advanced', 'Advanced']]) {
    const button = btn(label, () => {
      if (prefs[levelKey(subject)] === level) return;
      if (inEditor) endTour(true);
      prefs[levelKey(subject)] = level;
      setPrefs();
      mark();
      if (inEditor) {
        syncEditorMode();
        firstEditorTour();
      }
    });
    button.dataset.level = level;
    group.append(button);
  }
  mark();
  const teach = btn('Mode tutorial', () => {
    if (inEditor) tutorial(guideFor(subject));
    else shelfSlides?.(guideFor(subject));
  }, 'soft', 'book');
  block.append(group, teach, line);
  return block;
}

export function syncEditorMode() {
  const strip = $('editorMode');
  const subject = editor.writerMode ? 'writing' : 'animation';
  strip.hidden = editor.map;
  const guide = guideFor(subject);
  if (strip.dataset.guide !== guide) {
    strip.dataset.guide = guide;
    strip.replaceChildren(modeControls(subject, true));
  }
  document.body.dataset.editorGuide = editor.map ? currentEditorGuide() : guide;
  const branches = $('simpleBranches');
  branches.hidden = guide !== 'writingSimple';
  branches.setAttribute('aria-expanded', String(document.body.classList.contains('branches-open')));
}

function toggleBranches() {
  setWritingFocus(false);
  const open = document.body.classList.toggle('branches-open');
  $('simpleBranches').setAttribute('aria-expanded', String(open));
  if (open) $('sceneDetails').scrollIntoView({ block: 'nearest' });
}

export function wireLevels() {
  $('simpleBranches').addEventListener('click', toggleBranches);
}
