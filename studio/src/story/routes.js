// Routes through a story: how a taken choice is named, which memories a route
// carries, which choices those memories unlock, and how much of a saved route
// still exists after the story was edited. Pure, so node tests it directly.

/**
 * The identity of a choice for everything the players remember: the scene, the
 * destination, the text, and how many identical choices come before it.
 */
export function routeKey(s, choice) {
  const at = s.choices.indexOf(choice);
  const earlier = s.choices
    .slice(0, at < 0 ? s.choices.length : at)
    .filter((c) => c.to === choice.to && c.text === choice.text).length;
  return JSON.stringify([s.id, choice.to, choice.text, earlier]);
}

/** The choice of `s` whose route key is `key`, or undefined. */
export function choiceByKey(s, key) {
  return s.choices.find((c) => routeKey(s, c) === key);
}

/**
 * The memories recorded on a route: for each step, the `remember` of the choice
 * taken out of `trail[i]` along `routes[i]`, in lower case.
 */
export function routeMemories(trail, routes) {
  const memories = new Set();
  trail.forEach((s, i) => {
    const remember = choiceByKey(s, routes[i])?.remember;
    if (remember) memories.add(remember.toLowerCase());
  });
  return memories;
}

/** The choices of `s` that the memories unlock, in the scene's order. */
export function availableChoices(s, memories) {
  return s.choices.filter((c) => !c.requires || memories.has(c.requires.toLowerCase()));
}

/**
 * A saved reading place read back against the work as it is now: the saved
 * scene, and the longest unbroken tail of the saved route that still leads to
 * it. Null when the value is malformed or its scene is gone.
 */
export function trimPlace(source, saved) {
  if (!saved || typeof saved !== 'object' || !Array.isArray(saved.trail) || !Array.isArray(saved.routes)) return null;
  const byId = (id) => source.scenes.find((s) => s.id === id);
  const scene = byId(saved.scene);
  if (!scene) return null;
  const trail = [];
  const routes = [];
  let destination = scene;
  for (let i = saved.trail.length - 1; i >= 0; i--) {
    const s = byId(saved.trail[i]);
    const key = saved.routes[i];
    if (!s || !s.choices.some((c) => c.to === destination.id && routeKey(s, c) === key)) break;
    trail.unshift(s);
    routes.unshift(key);
    destination = s;
  }
  const offset = typeof saved.offset === 'number' && Number.isFinite(saved.offset) ? Math.max(0, saved.offset) : 0;
  return { scene, trail, routes, offset };
}

/** The story key of a work, or undefined: the identity everything a reader keeps is filed under. */
export function storyKeyFor(source, { starterStory, library, publicKeys }) {
  if (source === starterStory) return 'starter/last-train';
  const record = library.find((r) => r.data === source);
  if (record) return 'draft/' + record.id;
  return publicKeys.get(source);
}
