// Public story keys: the fixed identity under which the players remember a work
// that is not in the library (the shelf starters, works opened from Explore).
// The starter story itself is known by identity and is not listed here.

// Project object -> story key.
export const publicStoryKeys = new Map();

export function registerStoryKey(project, key) {
  publicStoryKeys.set(project, key);
}
