// Which builder draws each hub screen. Screens whose pages are still to come
// show their heading.
import { heading } from '../shell/dom.js';
import { welcome } from './welcome.js';
import { setupPage } from './setup.js';

const headingOnly = (view, page) => heading(view, page);

export const hubBuilders = {
  Welcome: welcome,
  Setup: setupPage,
  Username: headingOnly,
  Home: headingOnly,
  Explore: headingOnly,
  Create: headingOnly,
  Profile: headingOnly,
  'Story writing': headingOnly,
  Animations: headingOnly,
  Settings: headingOnly,
};
