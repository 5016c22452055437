// Which builder draws each hub screen. Screens whose pages are still to come
// show their heading.
import { heading } from '../shell/dom.js';
import { welcome } from './welcome.js';
import { setupPage } from './setup.js';
import { home } from './home.js';
import { createPage } from './create.js';
import { projectShelf } from './shelves.js';

const headingOnly = (view, page) => heading(view, page);

export const hubBuilders = {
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
