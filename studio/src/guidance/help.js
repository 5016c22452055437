// The same steps as slides for the shelves, the Tool guide that lists them all,
// and the writing lesson: a three-scene practice story that is never saved.
import { el, btn, field } from '../shell/dom.js';
import { dialog, dismiss } from '../shell/dialog.js';
import { blankScene } from '../document/project.js';
import { beginPlay } from '../story/player.js';
import { tours, guideNames, libraryEntries } from './steps.js';

export function shelfTutorial(guide, index = 0) {
  const steps = tours[guide];
  const body = dialog(`${guideNames[guide]} tutorial`);
  const [, title, description] = steps[index];
  const slide = el('section', 'tutorial-slide');
  slide.append(el('p', 'tour-progress', `Step ${index + 1} of ${steps.length}`), el('h3', '', title), el('p', '', description));
  const row = el('div', 'dialog-buttons');
  row.append(btn('Skip tutorial', dismiss, 'quiet'));
  if (index > 0) row.append(btn('Back', () => shelfTutorial(guide, index - 1), 'soft'));
  const last = index === steps.length - 1;
  const next = btn(last ? 'Finish' : 'Next', () => (last ? dismiss() : shelfTutorial(guide, index + 1)), 'primary');
  row.append(next);
  body.append(slide, row);
  next.focus();
}

const guideGroups = [
  ['Studio navigation', tours.home],
  ['Story writing', tours.writing],
  ['Drawing and animation', tours.drawing],
  ['Story map', tours.map],
  ['Playing and saving', tours.project],
  ['Settings', tours.settings],
  ['Project library and profile', libraryEntries],
];

export function toolGuide() {
  const body = dialog('Tool guide');
  for (const [name, steps] of guideGroups) {
    const group = el('details', 'tool-group');
    group.append(el('summary', '', name));
    for (const [, title, description] of steps) group.append(el('h3', '', title), el('p', 'dialog-note', description));
    body.append(group);
  }
}

// The practice story: an opening with two choices, each leading to an ending.
function practiceStory() {
  const scene = (name, ending, look, text) => ({ ...blankScene(name), ending, look, bg: 'sample', dialogue: text });
  const opening = scene('The last train', false, 0, 'The platform is empty, and somewhere a voice calls your name.');
  const clock = scene('Under the station clock', true, 1, 'Beneath the clock, an old friend is waiting with two tickets.');
  const window = scene('A seat by the window', true, 2, 'The train pulls away, and the town lights slide past the glass.');
  opening.choices = [{ text: 'Follow the voice', to: clock.id }, { text: 'Board the train', to: window.id }];
  return { format: 'ovalune', version: 1, mode: 'story', title: 'Practice story', scenes: [opening, clock, window] };
}

const lessonSteps = ['Write a scene', 'Connect a choice', 'Write the ending'];

function textArea(label, value, rows, onInput) {
  const wrap = el('label', 'hub-field', label);
  const area = el('textarea');
  area.rows = rows;
  area.value = value;
  area.addEventListener('input', () => onInput(area.value));
  wrap.append(area);
  return { wrap, input: area };
}

export function writingLesson() {
  const story = practiceStory();
  const [opening, clock, window] = story.scenes;
  const sceneOf = (id) => story.scenes.find((s) => s.id === id);

  const show = (step) => {
    const body = dialog('Writing tutorial', 'writing-lesson');
    const section = el('section', 'lesson-step');
    section.tabIndex = -1;
    const meter = el('div', 'lesson-meter');
    meter.setAttribute('aria-hidden', 'true');
    for (let i = 0; i < 3; i++) meter.append(el('span', i <= step ? 'filled' : ''));
    section.append(meter, el('p', 'tour-progress', `Practice · ${step + 1} of 3`), el('h3', '', lessonSteps[step]));

    const texts = [];
    const primary = step === 2
      ? btn('Play practice story', () => beginPlay(opening, story, false), 'primary', 'play')
      : btn('Next', () => show(step + 1), 'primary', 'next');
    const check = () => { primary.disabled = texts.some((input) => !input.value.trim()); };

    if (step === 0) {
      section.append(el('p', 'muted', 'Every story starts with one scene. Write what the reader meets first.'));
      const area = textArea('Opening scene text', opening.dialogue, 3, (value) => { opening.dialogue = value; check(); });
      texts.push(area.input);
      section.append(area.wrap);
    } else if (step === 1) {
      section.append(el('p', 'muted', 'A choice gives the reader a say. Name it and pick the scene it leads to.'));
      const first = opening.choices[0];
      const label = field('First choice', first.text);
      label.input.addEventListener('input', () => { first.text = label.input.value; check(); });
      texts.push(label.input);
      const group = el('fieldset', 'lesson-destinations');
      group.setAttribute('role', 'radiogroup');
      group.append(el('legend', '', 'Destination scene'));
      for (const ending of [clock, window]) {
        const option = el('label', 'lesson-option');
        const radio = el('input');
        radio.type = 'radio';
        radio.name = 'lessonDestination';
        radio.checked = first.to === ending.id;
        radio.addEventListener('change', () => {
          first.to = ending.id;
          // The other choice always leads to the other ending.
          opening.choices[1] = ending === clock
            ? { text: 'Board the train', to: window.id }
            : { text: 'Wait on the platform', to: clock.id };
        });
        option.append(radio, ending.name);
        group.append(option);
      }
      section.append(label.wrap, group);
    } else {
      const ending = sceneOf(opening.choices[0].to);
      section.append(el('p', 'muted', 'An ending closes a route. Write what happens when the reader gets here.'));
      const area = textArea(ending.name, ending.dialogue, 3, (value) => { ending.dialogue = value; check(); });
      texts.push(area.input);
      section.append(area.wrap);
    }

    const row = el('div', 'dialog-buttons');
    row.append(btn('Skip tutorial', dismiss, 'quiet'));
    if (step > 0) row.append(btn('Back', () => show(step - 1), 'soft'));
    row.append(primary);
    check();
    body.append(section, row);
    section.focus({ preventScroll: true });
  };
  show(0);
}
