// The story map: a story's scenes as cards in columns by their distance from the
// start scene, every choice a row on its card and a line to its destination card.
// The column layout and the lines also serve the storyboard of the story player,
// whose graph may be scaled.
import { $, el, pic, icon } from '../shell/dom.js';
import { onDialogClosed } from '../shell/dialog.js';
import { editor } from '../desk/editor.js';
import { thumb } from '../desk/paint.js';
import { num, kind, selectScene } from './scenes.js';
import { setMap } from './views.js';
import { routeKey } from './routes.js';

const svgNS = 'http://www.w3.org/2000/svg';

// Line geometry, in CSS pixels of the unscaled layout.
// A line ends this far below the top edge of its destination card.
const ENTRY_DROP = 34;
// A backward line runs this far below the lower of the route row and the card.
const DETOUR_DROP = 9;
// Horizontal stub out of the route row before a backward line turns down.
const EXIT_STUB = 13;
// Horizontal stub into the destination card at the end of a backward line.
const ENTRY_STUB = 10;
// At this window width or less the editor map is one stacked list without lines.
const STACKED = '(max-width: 720px)';

/**
 * The columns of `source`: breadth-first runs of scenes from each root, every
 * scene at most once. The editor's roots are all scenes in document order; a
 * playable map starts from the first scene and then from `current`, the scene
 * the player shows, and follows no choice out of an ending.
 */
export function mapColumns(source = editor.project, playable = false, current = null) {
  const scenes = source.scenes;
  // The first scene with an id wins, as choices are resolved everywhere else.
  const byId = new Map();
  for (const s of scenes) if (!byId.has(s.id)) byId.set(s.id, s);

  const roots = playable ? [scenes[0], current] : scenes;
  const placed = new Set();
  const columns = [];
  for (const root of roots) {
    if (!root || placed.has(root)) continue;
    placed.add(root);
    let frontier = [root];
    while (frontier.length) {
      columns.push(frontier);
      const next = [];
      for (const s of frontier) {
        if (playable && s.ending) continue;
        for (const choice of s.choices) {
          const target = byId.get(choice.to);
          if (target && !placed.has(target)) {
            placed.add(target);
            next.push(target);
          }
        }
      }
      frontier = next;
    }
  }
  return columns;
}

/** Draws the lines of the cards inside `parent` into its "connections" SVG. */
export function drawConnections(parent, board = false) {
  const svg = parent.querySelector('svg.connections');
  if (!svg) return;
  if (!board && matchMedia(STACKED).matches) {
    // Lines drawn at a wider size would point at where the cards used to be.
    svg.replaceChildren();
    return;
  }
  svg.replaceChildren();
  // The old size of the drawing would keep the scrollable area as large as before.
  svg.setAttribute('width', '0');
  svg.setAttribute('height', '0');
  const origin = parent.getBoundingClientRect();
  const zoom = (board && Number(parent.dataset.zoom)) || 1;
  svg.setAttribute('width', String(parent.scrollWidth));
  svg.setAttribute('height', String(parent.scrollHeight));

  const cards = new Map();
  for (const card of parent.querySelectorAll('.map-card')) cards.set(card.dataset.id, card);

  for (const row of parent.querySelectorAll('.route[data-to]')) {
    const card = cards.get(row.dataset.to);
    if (!card) continue;
    const a = row.getBoundingClientRect();
    const b = card.getBoundingClientRect();
    const x = (a.right - origin.left) / zoom;
    const y = (a.top + a.height / 2 - origin.top) / zoom;
    const tx = (b.left - origin.left) / zoom;
    const ty = (b.top - origin.top) / zoom + ENTRY_DROP;
    let d;
    if (tx > x) {
      const m = x + (tx - x) / 2;
      d = `M ${x} ${y} C ${m} ${y} ${m} ${ty} ${tx} ${ty}`;
    } else {
      // Same column or further left: go round below both ends.
      const bottom = (Math.max(a.bottom, b.bottom) - origin.top) / zoom + DETOUR_DROP;
      d = `M ${x} ${y} H ${x + EXIT_STUB} V ${bottom} H ${tx - ENTRY_STUB} V ${ty} H ${tx}`;
    }
    const path = document.createElementNS(svgNS, 'path');
    path.setAttribute('d', d);
    if (row.classList.contains('visited')) path.setAttribute('class', 'visited');
    else if (row.classList.contains('discovered')) path.setAttribute('class', 'discovered');
    svg.append(path);
  }
}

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
  return row;
}

function mapCard(s, path, routes) {
  const card = el('article', path.has(s.id) ? 'map-card panel visited' : 'map-card panel');
  card.dataset.id = s.id;
  card.append(
    pic(thumb(s, 0), 'map-thumb'),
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
  for (const column of mapColumns()) {
    const block = el('div', 'map-column');
    block.append(...column.map((s) => mapCard(s, path, routes)));
    holder.append(block);
  }
  // Lines follow the laid-out cards, so they wait for the next frame.
  requestAnimationFrame(drawLinks);
}

export function wireMap() {
  window.addEventListener('resize', drawLinks);
  onDialogClosed(() => {
    if (editor.map) renderMap();
  });
}
