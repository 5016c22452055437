// The layout of a story's branches: its scenes in columns by their distance from
// the start scene, and the line from every choice's row to its destination card.
// Both the editor's story map and the player's storyboard, whose graph may be
// scaled, are laid out by it.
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
export function mapColumns(source, playable = false, current = null) {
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
    const seen = ['visited', 'discovered'].find((mark) => row.classList.contains(mark));
    // A line behind a memory gate is drawn dashed.
    const marks = [seen, row.classList.contains('gated') && 'gated'].filter(Boolean);
    if (marks.length) path.setAttribute('class', marks.join(' '));
    svg.append(path);
  }
}

