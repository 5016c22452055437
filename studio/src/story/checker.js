// The story checker: what keeps a reader from the whole of a story. Scenes and
// endings no route from the first scene reaches, scenes that are not endings yet
// lead nowhere, choices without a destination, and memories a choice needs that
// no choice on a route to it records. Pure, so node tests it directly.

// As the player compares them: without regard to letter case.
const lower = (text) => (typeof text === 'string' ? text.toLowerCase() : '');

/**
 * Reachability as the player offers choices: endings end a route, and a choice
 * behind a memory counts only once a choice that records it lies on some route
 * to its scene. Grows to a fixed point, since each memory found may open more.
 */
function explore(source) {
  const byId = new Map();
  for (const s of source.scenes) if (!byId.has(s.id)) byId.set(s.id, s);
  const target = (choice) => byId.get(choice.to);
  // Scene -> memories recorded on some route to it.
  const memoriesAt = new Map();
  const usable = (s, choice) => {
    const needs = lower(choice.requires);
    return Boolean(target(choice)) && (!needs || Boolean(memoriesAt.get(s)?.has(needs)));
  };
  const reachFrom = (start) => {
    const seen = new Set([start]);
    const queue = [start];
    while (queue.length) {
      const s = queue.shift();
      if (s.ending) continue;
      for (const choice of s.choices) {
        const next = target(choice);
        if (next && !seen.has(next) && usable(s, choice)) {
          seen.add(next);
          queue.push(next);
        }
      }
    }
    return seen;
  };

  let reached = reachFrom(source.scenes[0]);
  for (;;) {
    let grew = false;
    for (const s of reached) {
      if (s.ending) continue;
      for (const choice of s.choices) {
        const memory = lower(choice.remember);
        if (!memory || !usable(s, choice)) continue;
        // Every scene from the choice's destination on carries the memory.
        for (const later of reachFrom(target(choice))) {
          const held = memoriesAt.get(later) ?? new Set();
          if (held.has(memory)) continue;
          held.add(memory);
          memoriesAt.set(later, held);
          grew = true;
        }
      }
    }
    if (!grew) break;
    reached = reachFrom(source.scenes[0]);
  }
  return { reached, byId, memoriesAt };
}

/**
 * The findings for `source`, in the order a maker would fix them. Each is
 * { kind, scene, choice? } where `scene` is the scene to open; kinds:
 * "unreachable", "dead-end", "no-destination", "missing-memory", "lost-ending".
 */
export function checkStory(source) {
  if (!source?.scenes?.length) return [];
  const { reached, byId, memoriesAt } = explore(source);
  const findings = [];
  for (const s of source.scenes) {
    if (!s.ending && !reached.has(s)) findings.push({ kind: 'unreachable', scene: s });
  }
  for (const s of source.scenes) {
    if (!s.ending && !s.choices.some((c) => byId.has(c.to))) findings.push({ kind: 'dead-end', scene: s });
  }
  for (const s of source.scenes) {
    if (s.ending) continue;
    for (const choice of s.choices) {
      if (!byId.has(choice.to)) findings.push({ kind: 'no-destination', scene: s, choice });
    }
  }
  for (const s of source.scenes) {
    // An unreachable scene is listed already; no route to it records anything.
    if (s.ending || !reached.has(s)) continue;
    for (const choice of s.choices) {
      const needs = lower(choice.requires);
      if (needs && !memoriesAt.get(s)?.has(needs)) findings.push({ kind: 'missing-memory', scene: s, choice });
    }
  }
  for (const s of source.scenes) {
    if (s.ending && !reached.has(s)) findings.push({ kind: 'lost-ending', scene: s });
  }
  return findings;
}

const untitled = (choice) => choice.text || 'Untitled choice';

/** One short line that says what a finding is about. */
export function describeFinding(finding) {
  const name = finding.scene.name || 'Untitled scene';
  switch (finding.kind) {
    case 'unreachable': return `“${name}”: no route from the first scene reaches it.`;
    case 'dead-end': return `“${name}” is not an ending, yet no choice leads anywhere.`;
    case 'no-destination': return `“${untitled(finding.choice)}” in “${name}” has no destination.`;
    case 'missing-memory':
      return `“${untitled(finding.choice)}” in “${name}” needs “${finding.choice.requires}”, which no choice on a route to it records.`;
    case 'lost-ending': return `Ending “${name}”: no route reaches it.`;
    default: return name;
  }
}
