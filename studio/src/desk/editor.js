// The editor's working state, shared by the desk, the scene frame, the map and
// the writing panel. Editing code changes the Project in place and then saves.
import { sample } from '../starters/stories.js';

// A fresh starter story of its own, so editing it never touches the starter
// that the shelves and players show.
const project = sample();

export const editor = {
  project,
  scene: project.scenes[0],
  // Index of the current frame in scene.frames.
  fi: 0,
  tool: 'brush',
  ink: '#252337',
  // The stroke being drawn: { id: pointer id, line: Stroke }, or null.
  pen: null,
  // Strokes taken off by undo, last on top; emptied when the frame changes.
  redoStack: [],
  onion: false,
  // The story map shows instead of the desk or writing panel.
  map: false,
  // The writing panel shows instead of the drawing desk.
  writerMode: false,
  // The last play-through, highlighted on the map.
  lastPath: [],
  lastRoutes: [],
};
