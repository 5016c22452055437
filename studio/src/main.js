// Page entry. Page-wide state has one owner each, and other modules change it
// through the owner's operations:
//   shell/nav.js       shell      current screen, settings origin and tab
//   shell/storage.js   store      db, owner, profile, library, currentWork, saves
//   shell/prefs.js     prefs      preferences (setPrefs stores and applies them)
//   desk/editor.js     editor     the open Project, its scene and frame (fi)
//   online/connection.js net      the community connection and session
//   online/signin.js   signInState  where a sign-in lands
//   starters/index.js  starters   the four starter works (start-up adds the soundtrack)
//   story/keys.js      publicStoryKeys  story keys of works outside the library
// Importing those modules performs the load steps in this order: the working
// Project, the stored connection and session, the preferences, the developer
// login, the starter works and their story keys. Then the markup is wired and
// start-up runs.
import './desk/editor.js';
import './online/connection.js';
import './shell/prefs.js';
import './shell/storage.js';
import './starters/index.js';
import { icon } from './shell/dom.js';
import { wireDialog } from './shell/dialog.js';
import { wireShell } from './shell/nav.js';
import './shell/host.js';
import { wireProjectFiles } from './document/files.js';
import { addWork } from './hub/library.js';
import { wireDesk, stop } from './desk/draw.js';
import { wireScenes } from './story/scenes.js';
import { wireWriting } from './writing/panel.js';
import { wirePlayer } from './story/player.js';
import { wireReading } from './story/reading.js';
import { start } from './shell/start.js';

for (const host of document.querySelectorAll('[data-icon]')) host.prepend(icon(host.dataset.icon));

wireShell();
wireDialog();
wireProjectFiles({ onDocument: addWork });
wireDesk();
wireScenes();
wireWriting();
wirePlayer();
wireReading();
// A hidden page stops the preview; the player and narration add their own stops.
document.addEventListener('visibilitychange', () => {
  if (document.hidden) stop();
});
start();
