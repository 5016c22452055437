// Page entry: wires the layers together in the page's load order, then starts.
//
// Layers, bottom to top; a module imports only from its own layer or below:
//   document/  the project format: validation, timing, ids, voices, export name (pure)
//   shell/     page services that know no feature: builders and glyphs, notices,
//              the one dialog, the page's moments and back request (hooks.js),
//              preferences, device storage, navigation, the host bridge, start-up
//   desk/      the editor's state and render, drawing, frames, pictures, camera, files
//   story/     scenes and choices, the map, story keys, the player and reading page
//   writing/   the writing panel and the cast
//   motion/    the motion player, its timeline, series and episodes
//   online/    the connection, the session, the account and sign-in
//   sound/     narration: cloud and device voices, samples, the narrator picker
//   guidance/  tours, the shelves' slides, the Tool guide, the writing lesson,
//              and the simple and advanced working levels
//   starters/  the starter works, their media and their part of start-up
//   playable/  the reader of an exported story file: its own page entry, which
//              the hub carries as text (`?bundle`) and never runs here
//   hub/       the screens that compose the features, the project menu
//   main.js    this file
// A lower layer reaches a higher one only through what the higher one registers
// here at wiring time: stops for the page's moments (shell/hooks.js), screen
// builders and the screen gate (shell/nav.js), render parts (desk/editor.js),
// view changes (story/views.js), narration for the reading page and the cast
// (setNarrator in story/player.js and writing/cast.js), and what storage needs
// (connectStorage).
//
// Page-wide state has one owner each, and other modules change it through the
// owner's operations:
//   shell/nav.js         shell      current screen, settings origin and tab
//   shell/storage.js     store      db, owner, profile, library (cards), currentWork
//   shell/saving.js      (the save queue: coalesced writes of the open work)
//   shell/prefs.js       prefs      preferences (setPrefs stores and applies them)
//   desk/editor.js       editor     the open Project, its scene and frame (fi)
//   online/connection.js net        the community connection and session
//   online/account.js    signInState  where a sign-in lands
//   starters/index.js    starters   the four starter works (start-up adds the soundtrack)
//   story/keys.js        publicStoryKeys  story keys of works outside the library
// Importing those modules reads the stored connection and session, the
// preferences and the developer login, and builds the starter works with their
// story keys. Then the editor gets its working Project, the markup is wired and
// start-up runs.
import './online/connection.js';
import './shell/prefs.js';
import { connectStorage } from './shell/storage.js';
import { wireSaving } from './shell/saving.js';
import { sample } from './starters/index.js';
import { icon } from './shell/dom.js';
import { wireDialog, dismissOpenDialog } from './shell/dialog.js';
import { onBack, wireMoments } from './shell/hooks.js';
import { wireShell, setScreenGate } from './shell/nav.js';
import './shell/host.js';
import { start } from './shell/start.js';
import { editor, setWorkingProject } from './desk/editor.js';
import { wireProjectFiles } from './desk/files.js';
import { wireDesk } from './desk/draw.js';
import { leaveExpandedDesk } from './desk/camera.js';
import { wireScenes } from './story/scenes.js';
import { leaveMap } from './story/views.js';
import { wireMap } from './story/map-view.js';
import { wirePlayer } from './story/player.js';
import { wireReading } from './story/reading.js';
import { wireSoundtrack } from './desk/soundtrack.js';
import { wireEpisodes } from './motion/episodes.js';
import { wireMotion, motion } from './motion/player.js';
import { wireWriting } from './writing/panel.js';
import { wireCast } from './writing/cast.js';
import { accountSource, gateScreen, firstScreen, onSignOut } from './online/account.js';
import { wireTransfers, clearTransferMessage } from './online/transfer.js';
import { tourState } from './guidance/tours.js';
import { wireNarration } from './sound/wiring.js';
import { wireGuidance, endTourOnBack } from './guidance/wiring.js';
import { wireConnection } from './online/connection.js';
import { prepareStarters, loadStarterSoundtrack } from './starters/startup.js';
import { addWork, workChangedElsewhere } from './hub/library.js';
import { describeWork } from './hub/works.js';
import { wireScreens } from './hub/screens.js';
import { wireMenu } from './hub/menu.js';
import { wireImporter } from './hub/importer.js';
import { exportAnimation } from './hub/export-animation.js';
import { showTesterIndicator } from './hub/settings.js';
import { store } from './shell/storage.js';

// A fresh starter story of its own, so editing it never touches the starter
// that the shelves and players show.
setWorkingProject(sample());

connectStorage({
  openWork: () => editor.project,
  account: accountSource,
  describe: describeWork,
  conflict: workChangedElsewhere,
});

for (const host of document.querySelectorAll('[data-icon]')) host.prepend(icon(host.dataset.icon));

wireMoments();
wireConnection();
wireShell();
wireSaving();
wireScreens();
setScreenGate(gateScreen);
wireDialog();
wireProjectFiles({ onDocument: addWork });
// Render parts and moment stops run in this order.
wireDesk();
wireScenes();
wireWriting();
wireCast();
wireMap();
wirePlayer();
wireReading();
wireSoundtrack();
wireEpisodes();
wireMotion({ copyWork: (work) => addWork(work), exportWork: exportAnimation });
wireNarration();
wireMenu();
wireImporter();
wireGuidance();
// Pending backups try again when the network is back; sign-out forgets a failure.
wireTransfers(() => Boolean(tourState.running));
onSignOut(clearTransferMessage);
// The back request's checks, in the order they are asked.
onBack(endTourOnBack);
onBack(leaveExpandedDesk);
onBack(() => motion.motionPlayer?.exitFullscreen() === true);
onBack(dismissOpenDialog);
onBack(leaveMap);

start({
  // The starter soundtrack's failure costs only the music: it shows its own notice.
  prepare: [prepareStarters, loadStarterSoundtrack],
  firstScreen: async () => {
    if (store.developerLogin) showTesterIndicator();
    return firstScreen();
  },
});
