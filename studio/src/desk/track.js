// The one page-wide audio element that plays a scene's soundtrack, shared by the
// editor's preview and the motion player: cued from a frame's start time, and
// released whole when stopped so the decoder and the data go with it.
import { toast } from '../shell/notices.js';
import { prefs } from '../shell/prefs.js';
import { frameDelay } from '../document/project.js';

export const track = {
  // The audio element playing a soundtrack, or null.
  playingTrack: null,
};

// Seconds from the start of the scene to the start of frame `frame`.
export function trackOffset(s, frame) {
  let ms = 0;
  for (let i = 0; i < frame; i++) ms += frameDelay(s, i);
  return ms / 1000;
}

// Plays the soundtrack of s from the start of `frame`. `inPlayer`: the scene is
// the one a player shows, where the viewer's mute holds.
export function cueTrack(s, frame = 0, inPlayer = false) {
  const sound = s?.soundtrack;
  if (!sound) return null;
  // An element already playing is reused as it is; callers stop it before another scene.
  track.playingTrack ??= new Audio(sound.src);
  const audio = track.playingTrack;
  audio.volume = sound.volume;
  audio.muted = inPlayer && prefs.playerMuted === true;
  try {
    audio.currentTime = trackOffset(s, frame);
  } catch {
    // Before its metadata some browsers refuse a seek; it plays from the start.
  }
  audio.play().catch((error) => {
    if (error?.name === 'AbortError' || audio !== track.playingTrack) return;
    stopTrack();
    toast('Audio could not play. Check the audio format or press Play again.');
  });
  return audio;
}

export function stopTrack() {
  const audio = track.playingTrack;
  if (!audio) return;
  track.playingTrack = null;
  audio.pause();
  audio.removeAttribute('src');
  audio.load();
}
