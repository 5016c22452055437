// Which builder draws each screen.
import { $ } from '../shell/dom.js';
import { editor } from '../desk/editor.js';
import { welcome } from './welcome.js';
import { setupPage } from './setup.js';
import { home } from './home.js';
import { createPage } from './create.js';
import { projectShelf } from './shelves.js';
import { explorePage } from './explore.js';
import { settingsPage } from './settings.js';
import { profilePage } from './profile.js';
import { usernamePage } from './profile-editor.js';
import { onUsernameRefreshed } from '../online/usernames.js';
import { registerScreen, shell, renderHub } from '../shell/nav.js';

const hubBuilders = {
  Welcome: welcome,
  Setup: setupPage,
  Username: usernamePage,
  Home: home,
  Explore: explorePage,
  Create: createPage,
  Profile: profilePage,
  'Story writing': (view) => projectShelf(view, false),
  Animations: (view) => projectShelf(view, true),
  Settings: settingsPage,
};

export function wireScreens() {
  for (const [name, build] of Object.entries(hubBuilders)) registerScreen(name, build);
  // A username learned from the service shows where the page names it.
  onUsernameRefreshed(() => {
    if (!$('modal').open && (shell.page === 'Profile' || shell.page === 'Settings')) renderHub();
  });
  // The editor hides the story-only parts while an animation is open.
  registerScreen('Editor', () => editor.project.mode === 'animation');
}
