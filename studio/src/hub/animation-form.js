// The "New animation" form: a single video or an episode series, named, then
// added to the library and opened.
import { el, btn, field } from '../shell/dom.js';
import { dialog } from '../shell/dialog.js';
import { blankScene } from '../document/project.js';
import { addWork } from './library.js';

const TITLE_MAX = 80;

export function animationForm() {
  const body = dialog('New animation');
  let series = false;

  const formats = el('div', 'format-choices');
  const single = btn('Single video', () => choose(false), 'soft', 'film');
  const episodes = btn('Episode series', () => choose(true), 'soft', 'layers');
  formats.append(single, episodes);

  const form = el('form', 'video-form');
  // Checked here, so a title of spaces is refused like an empty one.
  form.noValidate = true;
  const title = field('Video title');
  const episode = field('Episode title');
  for (const { input } of [title, episode]) {
    input.maxLength = TITLE_MAX;
    input.required = true;
  }
  const submit = el('button', 'primary', 'Create animation');
  submit.type = 'submit';
  form.append(title.wrap, episode.wrap, submit);
  body.append(formats, form);

  function choose(asSeries) {
    series = asSeries;
    single.classList.toggle('chosen', !series);
    episodes.classList.toggle('chosen', series);
    single.setAttribute('aria-pressed', String(!series));
    episodes.setAttribute('aria-pressed', String(series));
    title.wrap.firstChild.textContent = series ? 'Series title' : 'Video title';
    episode.wrap.hidden = !series;
    episode.input.disabled = !series;
  }

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const name = title.input.value.trim();
    const episodeName = episode.input.value.trim();
    if (!name) {
      title.input.focus();
      return;
    }
    if (series && !episodeName) {
      episode.input.focus();
      return;
    }
    submit.disabled = true;
    try {
      await addWork({
        format: 'ovalune',
        version: 1,
        mode: 'animation',
        videoFormat: series ? 'series' : 'single',
        title: name,
        scenes: [blankScene(series ? episodeName : name)],
      });
    } finally {
      submit.disabled = false;
    }
  });

  choose(false);
  title.input.focus();
}
