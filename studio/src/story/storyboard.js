// The studio player's storyboard, its pictures painted by the desk.
import { thumb, hasStill } from '../desk/paint.js';
import { readerText } from './reading.js';
import { storyboard } from './board.js';

/**
 * Replaces the reading page with the storyboard of the story `player` plays;
 * "Return to scene" calls showScene(scene, offset) to bring the page back.
 */
export function showStoryboard(player, showScene) {
  storyboard(player, showScene, { thumb, hasStill }, readerText);
}
