// Which builder draws each screen. Screens whose pages are still to come show
// their heading.
import { heading } from '../shell/dom.js';
import { registerScreen } from '../shell/nav.js';
import { editor } from '../desk/editor.js';
import { welcome } from './welcome.js';
import { setupPage } from './setup.js';
import { home } from './home.js';
import { createPage } from './create.js';
import { projectShelf } from './shelves.js';

const headingOnly = (view, page) => heading(view, page);

const hubBuilders = {
  Welcome: welcome,
  Setup: setupPage,
  Username: headingOnly,
  Home: home,
  Explore: headingOnly,
  Create: createPage,
  Profile: headingOnly,
  'Story writing': (view) => projectShelf(view, false),
  Animations: (view) => projectShelf(view, true),
  Settings: headingOnly,
};

export function wireScreens() {
  for (const [name, build] of Object.entries(hubBuilders)) registerScreen(name, build);
  // The editor hides the story-only parts while an animation is open.
  registerScreen('Editor', () => editor.project.mode === 'animation');
}
