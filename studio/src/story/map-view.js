// The story map of the editor: the open work's scenes as cards in columns, every
// choice a row on its card with a line to its destination, the last play-through
// highlighted; a card or a destination opens its scene.
import { $, el, icon, btn, iconBtn } from '../shell/dom.js';
import { onLeave } from '../shell/hooks.js';
import { editor, onRender } from '../desk/editor.js';
import { thumbPic } from '../desk/paint.js';
import { num, kind, selectScene, memoryTags } from './scenes.js';
import { setMap, onViewChanged } from './views.js';
import { routeKey } from './routes.js';
import { mapColumns, drawConnections } from './map.js';
import { checkStory, describeFinding } from './checker.js';

const svgNS = 'http://www.w3.org/2000/svg';

/** Redraws the lines of the editor map when it shows, and of an open storyboard. */
export function drawLinks() {
  if (editor.map) drawConnections($('mapCards'));
  const graph = $('modal').open ? $('dialogBody').querySelector('.board-graph') : null;
  if (graph) drawConnections(graph, true);
}

function openScene(s) {
  setMap(false);
  selectScene(s);
}

function sceneButton(cls, s, content) {
  const button = el('button', cls);
  button.type = 'button';
  button.append(content);
  button.addEventListener('click', () => openScene(s));
  return button;
}

function routeRow(s, choice, routes) {
  const row = el('div', routes.has(routeKey(s, choice)) ? 'route visited' : 'route');
  const target = choice.to ? editor.project.scenes.find((item) => item.id === choice.to) : undefined;
  row.append(el('span', 'route-text', choice.text || 'Untitled choice'), icon('arrow'));
  if (target) {
    row.dataset.to = target.id;
    row.append(sceneButton('route-target', target, target.name));
  } else {
    row.append(el('span', 'route-missing', 'Choose destination'));
  }
  const tags = memoryTags(choice);
  if (choice.requires) row.classList.add('gated');
  if (tags.length) {
    const line = el('div', 'memory-tags');
    line.append(...tags);
    row.append(line);
  }
  return row;
}

function mapCard(s, path, routes) {
  const card = el('article', path.has(s.id) ? 'map-card panel visited' : 'map-card panel');
  card.dataset.id = s.id;
  card.append(
    thumbPic(s, 0, 'map-thumb'),
    el('small', 'map-kind', num(s) + ' · ' + kind(s)),
    el('br'),
    sceneButton('map-open', s, el('h2', '', s.name)),
  );
  if (!s.choices.length) card.append(el('p', 'map-note', s.ending ? 'Story ends here' : 'No choices yet'));
  for (const choice of s.choices) card.append(routeRow(s, choice, routes));
  return card;
}

/** Rebuilds the editor map of the open work. */
export function renderMap() {
  const holder = $('mapCards');
  const svg = document.createElementNS(svgNS, 'svg');
  svg.setAttribute('class', 'connections');
  svg.setAttribute('aria-hidden', 'true');
  holder.replaceChildren(svg);
  const path = new Set(editor.lastPath);
  const routes = new Set(editor.lastRoutes);
  for (const column of mapColumns(editor.project)) {
    const block = el('div', 'map-column');
    block.append(...column.map((s) => mapCard(s, path, routes)));
    holder.append(block);
  }
  // Lines follow the laid-out cards, so they wait for the next frame.
  requestAnimationFrame(drawLinks);
  // A check on show follows the story as it is edited.
  if (!$('storyCheck').hidden) showStoryCheck();
}

// The checker's findings by kind, in the order they are listed.
const checkGroups = [
  ['unreachable', 'Scenes no route reaches'],
  ['dead-end', 'Scenes that lead nowhere'],
  ['no-destination', 'Choices without a destination'],
  ['missing-memory', 'Memories no route records'],
  ['lost-ending', 'Endings no route reaches'],
];

/** Lists what keeps a reader from parts of the open story, each with its scene a click away. */
export function showStoryCheck() {
  const box = $('storyCheck');
  box.hidden = false;
  const findings = checkStory(editor.project);
  const head = el('div', 'check-head');
  head.append(
    el('h2', '', findings.length ? `${findings.length} to look at` : 'Story check'),
    iconBtn('Close story check', () => { box.hidden = true; }, 'close'),
  );
  box.replaceChildren(head);
  if (!findings.length) {
    box.append(el('p', 'check-clear', 'No problems found: every scene and ending can be reached.'));
    return;
  }
  for (const [group, title] of checkGroups) {
    const found = findings.filter((f) => f.kind === group);
    if (!found.length) continue;
    const list = el('ul', 'check-list');
    for (const finding of found) {
      const item = el('li', 'check-item');
      const open = btn('Open scene', () => openScene(finding.scene), 'soft');
      open.setAttribute('aria-label', `Open scene ${finding.scene.name}`);
      item.append(el('span', 'check-text', describeFinding(finding)), open);
      list.append(item);
    }
    box.append(el('h3', 'check-kind', title), list);
  }
}

const renderShownMap = () => {
  if (editor.map) renderMap();
};

export function wireMap() {
  window.addEventListener('resize', drawLinks);
  $('checkStory').addEventListener('click', showStoryCheck);
  onRender(renderShownMap);
  onViewChanged(renderShownMap);
  // A closed dialog (a play-through, a rename) may have changed what the map shows.
  onLeave('closed', renderShownMap);
}
