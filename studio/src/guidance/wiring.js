// Guidance joins the page: the editor's tutorial button and mode strip, the
// writing panel's lesson and choices buttons, and the tours' part in the
// page's moments and view changes.
import { $, iconBtn } from '../shell/dom.js';
import { editor } from '../desk/editor.js';
import { onViewChanged } from '../story/views.js';
import { tourState, endTour, tutorial, currentEditorGuide, firstEditorTour, wireTours } from './tours.js';
import { syncEditorMode, wireLevels, offerShelfSlides } from './levels.js';
import { shelfTutorial, writingLesson } from './help.js';

export function wireGuidance() {
  wireTours();
  wireLevels();
  offerShelfSlides(shelfTutorial);
  // Before the Settings button that the shell put last.
  const actions = $('topActions');
  actions.insertBefore(iconBtn('Editor tutorial', () => tutorial(currentEditorGuide()), 'book'), actions.lastElementChild);
  $('writerLesson').addEventListener('click', writingLesson);
  onViewChanged(() => {
    syncEditorMode();
    // The map ends a tour as seen; another view ends only another view's tour.
    if (editor.map || (tourState.running && tourState.running.kind !== currentEditorGuide())) endTour(true);
    firstEditorTour();
  });
}

// The back request's first check: a running tour ends, as seen.
export const endTourOnBack = () => endTour(true);
