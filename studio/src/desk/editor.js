// The editor's working state, shared by the desk, the scene frame, the map and
// the writing panel, and render, which brings every part of the editor in line
// with the open Project. Editing code changes the Project in place and then saves.

export const editor = {
  // Given at page load (a fresh starter story of its own) and by every opened work.
  project: null,
  scene: null,
  // Index of the current frame in scene.frames.
  fi: 0,
  tool: 'brush',
  ink: '#252337',
  // The stroke being drawn: { id: pointer id, line: Stroke }, or null.
  pen: null,
  // Strokes taken off by undo, last on top; emptied when the frame changes.
  redoStack: [],
  onion: false,
  // The pending tick of the looping preview; 0 while it is stopped.
  preview: 0,
  // The story map shows instead of the desk or writing panel.
  map: false,
  // The writing panel shows instead of the drawing desk.
  writerMode: false,
  // The last play-through, highlighted on the map.
  lastPath: [],
  lastRoutes: [],
};

// The Project the editor works on before any work is opened, on its first scene.
export function setWorkingProject(project) {
  editor.project = project;
  editor.scene = project.scenes[0];
  editor.fi = 0;
}

// Each part of the editor registers how it redraws itself; render runs them in
// wiring order. frameEdited runs after the strokes or picture of a frame changed.
const renderers = [];
const frameEditors = [];

export function onRender(part) {
  renderers.push(part);
}

export function render() {
  for (const part of renderers) part();
}

export function onFrameEdited(part) {
  frameEditors.push(part);
}

export function frameEdited(scene, index) {
  for (const part of frameEditors) part(scene, index);
}
