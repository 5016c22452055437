// Story keys: the identity under which the players remember a work (discoveries,
// reading places, Home's resume shelf). Works of the library are known by their
// record; the starters and works opened from outside register a fixed key.
import { store } from '../shell/storage.js';
import { storyKeyFor } from './routes.js';

// Project object -> story key, for works outside the library.
export const publicStoryKeys = new Map();

// The starter story is known by identity, so a copy of it made in the editor is
// a work of its own.
let starterStory = null;

export function registerStoryKey(project, key) {
  publicStoryKeys.set(project, key);
}

export function registerStarterStory(project) {
  starterStory = project;
}

export function storyKey(source) {
  return storyKeyFor(source, { starterStory, library: store.library, publicKeys: publicStoryKeys });
}
