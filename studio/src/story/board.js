// The storyboard: the story being played as a branch map seen by its reader.
// Scenes and choices this reader has found show their names, the rest stay
// locked, the route that led to the scene on show is highlighted, and the
// endings found are counted. The studio's player and the story file's reader
// each bring their own painting, so this imports neither.
import { $, el, btn, icon, pic } from '../shell/dom.js';
import { dialog } from '../shell/dialog.js';
import { mapColumns, drawConnections } from './map.js';
import { routeKey } from './routes.js';
import { boardCamera } from './board-camera.js';

const svgNS = 'http://www.w3.org/2000/svg';

function title(glyph, text) {
  const heading = el('h3', 'board-title');
  heading.append(icon(glyph), el('span', '', text));
  return heading;
}

function routeRow(s, choice, look) {
  const key = routeKey(s, choice);
  const visited = look.runRoutes.has(key);
  const found = visited || look.routes.has(key);
  const row = el('div', visited ? 'route visited' : found ? 'route discovered' : 'route');
  row.dataset.to = choice.to;
  if (found) row.append(icon('arrow'), el('span', 'route-text', choice.text ? look.resolve(choice.text) : 'Untitled choice'));
  else row.append(icon('lock'), el('span', 'route-text', 'Locked path'));
  return row;
}

function card(s, look) {
  const active = look.path.has(s.id);
  const known = active || look.nodes.has(s.id);
  const node = el('article', `map-card board-node ${active ? 'active' : known ? 'known' : 'locked'}`);
  node.dataset.id = s.id;
  if (known && look.hasStill(s)) node.append(pic(look.thumb(s, 0), 'board-still'));
  if (s.id === look.current) node.append(el('p', 'board-here', 'You are here'));
  if (known) node.append(title(s.ending ? 'star' : 'book', look.resolve(s.name)));
  else node.append(title('lock', 'Locked scene'));
  if (known && s.ending) node.append(el('p', 'board-ending', 'Ending found'));
  if (!s.ending) {
    for (const choice of s.choices) if (choice.to) node.append(routeRow(s, choice, look));
  }
  return node;
}

function legend() {
  const list = el('ul', 'board-legend');
  for (const [cls, text] of [['active', 'Current path'], ['known', 'Discovered'], ['locked', 'Locked']]) {
    list.append(el('li', cls, text));
  }
  return list;
}

/**
 * Replaces the reading page with the storyboard of what `player` plays;
 * "Return to scene" calls showScene(scene, offset). `painting`: the reader's
 * own { thumb, hasStill } for scene pictures; `resolve` puts the reader's name
 * into texts.
 */
export function storyboard(player, showScene, painting, resolve) {
  const scene = player.playerScene;
  if (!scene) return;
  const offset = $('modal').scrollTop;
  clearTimeout(player.playerTimer);
  const source = player.playbackProject;
  const body = dialog('Storyboard', 'storyboard');

  const look = {
    current: scene.id,
    path: new Set([...player.history.map((s) => s.id), scene.id]),
    nodes: player.discoveries.nodes,
    routes: player.discoveries.routes,
    runRoutes: new Set(player.runRoutes),
    resolve,
    ...painting,
  };
  const columns = mapColumns(source, true, scene);
  const endings = columns.flat().filter((s) => s.ending);
  const found = endings.filter((s) => look.nodes.has(s.id)).length;

  const summary = el('div', 'board-summary');
  summary.append(el('strong', 'board-work', source.title), el('p', 'board-count', `${found} of ${endings.length} endings found`));

  const viewport = el('div', 'board-scroll');
  viewport.tabIndex = 0;
  viewport.setAttribute('role', 'region');
  viewport.setAttribute('aria-label', 'Story branches');
  const stage = el('div', 'board-stage');
  const graph = el('div', 'board-graph');
  const svg = document.createElementNS(svgNS, 'svg');
  svg.setAttribute('class', 'connections');
  svg.setAttribute('aria-hidden', 'true');
  graph.append(svg);
  for (const column of columns) {
    const block = el('div', 'board-column');
    block.append(...column.map((s) => card(s, look)));
    graph.append(block);
  }
  stage.append(graph);
  viewport.append(stage);

  const back = btn('Return to scene', () => showScene(scene, offset), 'primary board-return', 'book');
  body.append(summary, legend(), boardCamera(viewport, graph, stage, scene.id), viewport, back);
  // The reading page's offset would otherwise carry over.
  $('modal').scrollTop = 0;
  // Links follow the laid-out cards.
  requestAnimationFrame(() => {
    if (graph.isConnected) drawConnections(graph, true);
  });
}

/** Redraws an open storyboard's links after the window changed size. */
export function redrawBoard() {
  const graph = $('modal').open ? $('dialogBody').querySelector('.board-graph') : null;
  if (graph) drawConnections(graph, true);
}
