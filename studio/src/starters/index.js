// The four starter works, built afresh at every page load with fixed scene ids,
// so places the players stored for them match the works of the next load.
import { registerStoryKey, registerStarterStory } from '../story/keys.js';
import { sample, radioStory, tideStory } from './stories.js';
import { shootingStar } from './animation.js';

export { glint } from './glint.js';
export { sample, makeShelfStory, radioStory, tideStory } from './stories.js';
export { shootingStar } from './animation.js';
export { starterPrint, radioPortrait } from './prints.js';

const starterStory = sample();
const rooftopStory = radioStory();
const atlasStory = tideStory();
const starterAnimation = shootingStar();
starterAnimation.scenes.forEach((scene, i) => { scene.id = `first-light-${i}`; });

registerStarterStory(starterStory);
registerStoryKey(rooftopStory, 'starter/rooftop');
registerStoryKey(atlasStory, 'starter/atlas');
registerStoryKey(starterAnimation, 'starter/first-light');

// Read by players, shelves and start-up; only start-up changes them (the soundtrack).
export const starters = { starterStory, rooftopStory, atlasStory, starterAnimation };
