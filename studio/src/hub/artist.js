// How a maker appears: their picture or studio avatar, their banner and handle.
import { el, icon, pic } from '../shell/dom.js';
import { store } from '../shell/storage.js';
import { reducedMotion } from '../shell/prefs.js';
import { cover } from '../starters/media.js';

export const studioAvatars = [
  ['star', 'Starlight'],
  ['pen', 'Ink pen'],
  ['book', 'Storybook'],
  ['film', 'Film club'],
];

export function profileAvatar(data) {
  const avatar = el('span', 'artist-avatar');
  const chosen = data?.avatar ?? '';
  if (chosen.startsWith('data:image/jpeg;base64,')) {
    avatar.append(pic(chosen));
  } else {
    const [id] = studioAvatars.find(([known]) => known === chosen) ?? studioAvatars[0];
    avatar.dataset.symbol = id;
    avatar.append(icon(id));
  }
  avatar.setAttribute('aria-hidden', 'true');
  return avatar;
}

export function showBanner(data) {
  if (reducedMotion() && data?.bannerStill) return data.bannerStill;
  return data?.banner || cover;
}

export function handleText() {
  return store.profile?.username ? `@${store.profile.username}` : 'Choose a username';
}
