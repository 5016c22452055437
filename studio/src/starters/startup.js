// The starters' part of start-up: their pictures decoded before the first
// screen, and the music of "First Light" turned into its soundtrack.
import { prepare, setSampleSource } from '../desk/pictures.js';
import { validSoundtrack } from '../document/project.js';
import { asDataURL } from '../desk/soundtrack.js';
import { toast } from '../shell/notices.js';
import { cover, starterMusic } from './media.js';
import { starters } from './index.js';

// The starter story shows whole at once; the shelf stories only as covers until
// opened. The animation's many frames wait until the rest is ready.
export async function prepareStarters() {
  setSampleSource(cover);
  await Promise.all([
    prepare(starters.starterStory),
    prepare(starters.rooftopStory, true),
    prepare(starters.atlasStory, true),
  ]);
  await prepare(starters.starterAnimation);
}

function bytesOf(dataUrl) {
  const comma = dataUrl.indexOf(',');
  if (!dataUrl.startsWith('data:') || comma < 0) throw new Error('Not a data URL.');
  const text = atob(dataUrl.slice(comma + 1));
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

// The build's data URL may carry another audio type; the soundtrack is always
// an "audio/mpeg" one. Without it the animation simply plays silent.
export async function loadStarterSoundtrack() {
  try {
    const src = await asDataURL(new Blob([bytesOf(starterMusic)], { type: 'audio/mpeg' }));
    const track = { name: 'Lantern Waltz', volume: 0.65, src };
    if (!validSoundtrack(track)) throw new Error('The music is not a usable soundtrack.');
    starters.starterAnimation.scenes[0].soundtrack = track;
  } catch {
    toast('The starter soundtrack could not load.');
  }
}
