// Narration's place in the page: the reading page and the cast editor reach it
// through what is registered here, the page's moments stop it, and the host's
// and the browser's voice lists refresh every picker.
import { onLeave } from '../shell/hooks.js';
import { setNarrator as setSceneReader } from '../story/player.js';
import { setNarrator as setCastVoices } from '../writing/cast.js';
import { accountActive } from '../online/connection.js';
import { hostEntry } from './voices.js';
import { narration, cloudVoice, auditionVoice, speakNarration, stopReading } from './narration.js';
import { refreshPickers } from './picker.js';
import { storyReader } from './reader.js';

// The host's answer to requestVoices: its voices replace the browser's, and a
// read-aloud that waited for them starts.
function receiveCatalog(rows) {
  narration.nativeCatalog = (Array.isArray(rows) ? rows : []).map(hostEntry).filter(Boolean);
  refreshPickers();
  const waiting = narration.afterCatalog;
  narration.afterCatalog = null;
  waiting?.();
}

export function wireNarration() {
  setSceneReader(storyReader);
  setCastVoices({ cloudVoice, auditionVoice, speakNarration, stopReading, accountActive });
  // Leaving the reading page, a dialog opening, another screen or a hidden
  // page: whatever is speaking stops at once.
  onLeave(['dialog', 'dismiss', 'closed', 'navigate', 'hidden', 'pagehide'], stopReading);
  globalThis.ovaluneVoiceCatalog = receiveCatalog;
  globalThis.speechSynthesis?.addEventListener?.('voiceschanged', refreshPickers);
}
