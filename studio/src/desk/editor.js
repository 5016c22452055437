// The editor's working state: the open Project, its selected scene and frame.
// Editing code changes the Project in place and then saves.
import { blankScene } from '../document/project.js';

function workingStory() {
  // Until the starter works are built in, the editor opens a one-scene story.
  return { format: 'ovalune', version: 1, mode: 'story', title: 'After the Last Train', scenes: [blankScene('Opening scene')] };
}

const project = workingStory();

export const editor = {
  project,
  scene: project.scenes[0],
  fi: 0,
};
