// The story file's storyboard, its pictures painted by the file's own reader.
import { storyboard } from '../story/board.js';
import { thumb, hasStill } from './paint.js';

export { redrawBoard } from '../story/board.js';

/** The storyboard of what `player` plays; `resolve` puts the reader's name into texts. */
export function showStoryboard(player, showScene, resolve) {
  storyboard(player, showScene, { thumb, hasStill }, resolve);
}
