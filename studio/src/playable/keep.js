// What the story file keeps in this browser: the reading place and the
// discoveries of its own story, and the reader's name. Its keys carry a prefix
// of their own, so a studio opened in the same browser never meets them, and the
// story's title and content hash, so two story files never share a place.
import { prefixedStore } from '../shell/local.js';

const kept = prefixedStore('story-file.');

let storyId = '';

/** Files what follows under the story of `title` whose content hashes to `hash`. */
export function keepFor(title, hash) {
  storyId = JSON.stringify([title, hash]);
}

export const placeKey = () => 'place.' + storyId;
export const boardKey = () => 'board.' + storyId;
// One reader per browser: every story file addresses them by the same name.
export const nameKey = () => 'reader-name';

export const readKept = kept.read;
// Failures reach the caller, which knows what the reader should be told.
export const writeKept = kept.write;
