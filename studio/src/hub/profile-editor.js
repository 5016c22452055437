// Editing the profile: nickname, username, bio, banner and picture. Banners stay
// on the device; a custom picture enters a profile only with the media
// function's explicit approval. Every awaited step checks the account is still
// the one the editor opened for.
import { el, btn, pic, field, heading } from '../shell/dom.js';
import { dialog, dismiss } from '../shell/dialog.js';
import { navigate, renderHub } from '../shell/nav.js';
import { store } from '../shell/storage.js';
import { net, accountActive, studioMedia, taskButton, actionError } from '../online/connection.js';
import {
  usernameFormatHelp, normaliseHandle, validNewUsername, usernameHint, inCooldown,
} from '../online/username-rule.js';
import { usernameAvailable, setUsername } from '../online/usernames.js';
import { studioAvatars, profileAvatar, showBanner } from './artist.js';

const MAX_FILE = 3 * 1024 * 1024;
const MAX_PIXELS = 16_000_000;
const MAX_GIF_SIDE = 2048;
const JPEG_QUALITY = 0.85;

export function croppedImage(image, width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const iw = image.naturalWidth || image.width;
  const ih = image.naturalHeight || image.height;
  const scale = Math.max(width / iw, height / ih);
  const w = iw * scale;
  const h = ih * scale;
  canvas.getContext('2d').drawImage(image, (width - w) / 2, (height - h) / 2, w, h);
  return canvas.toDataURL('image/jpeg', JPEG_QUALITY);
}

function formatOf(head) {
  const text = String.fromCharCode(...head.slice(0, 12));
  if (text.startsWith('GIF87a') || text.startsWith('GIF89a')) return 'gif';
  if ([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a].every((b, i) => head[i] === b)) return 'png';
  if (head[0] === 0xff && head[1] === 0xd8 && head[2] === 0xff) return 'jpeg';
  if (text.startsWith('RIFF') && text.slice(8, 12) === 'WEBP') return 'webp';
  return '';
}

const readAsDataURL = (blob) => new Promise((resolve, reject) => {
  const reader = new FileReader();
  reader.onload = () => resolve(reader.result);
  reader.onerror = () => reject(reader.error);
  reader.readAsDataURL(blob);
});

/** The picture a chosen file makes: `image` and `still` data URLs; the format decides, not the name. */
export async function profileImage(file, banner) {
  if (!file || file.size === 0 || file.size > MAX_FILE) throw new Error('Choose a file under 3 MB.');
  const head = new Uint8Array(await file.slice(0, 16).arrayBuffer());
  const format = formatOf(head);
  if (!format || (format === 'gif' && !banner)) {
    throw new Error(banner ? 'Choose a JPG, PNG, WebP or GIF banner.' : 'Choose a JPG, PNG or WebP profile picture.');
  }
  if (format === 'gif' && (head[6] + head[7] * 256 > MAX_GIF_SIDE || head[8] + head[9] * 256 > MAX_GIF_SIDE)) {
    throw new Error('Choose a GIF up to 2048 pixels on each side.');
  }
  const address = URL.createObjectURL(file);
  try {
    const image = new Image();
    image.src = address;
    try {
      await image.decode();
    } catch {
      // No sentence of its own: the editor says it could not read the image.
      throw new Error('');
    }
    if (image.naturalWidth * image.naturalHeight > MAX_PIXELS) throw new Error('Choose a smaller image, up to 16 megapixels.');
    const crop = banner ? croppedImage(image, 960, 260) : croppedImage(image, 256, 256);
    if (format === 'gif') return { image: await readAsDataURL(new Blob([file], { type: 'image/gif' })), still: crop };
    return { image: crop, still: '' };
  } finally {
    URL.revokeObjectURL(address);
  }
}

// Reads the stored profile and writes the new one in one transaction, so a newer
// username written meanwhile (another window, a refresh) is never overwritten.
export function saveProfileDetails(updated, target, oldHandle, change) {
  const settle = (latest) => {
    if (!latest) return null;
    if (!change && (Number(latest.usernameChangedAt) || 0) > (Number(updated.usernameChangedAt) || 0)) {
      updated.username = latest.username;
      updated.usernameChangedAt = latest.usernameChangedAt;
    }
    // Only the local test profile keeps its own cooldown; accounts ask the server.
    if (target === 'local:developer' && change && (latest.username ?? '') !== (updated.username ?? '')
        && (inCooldown(latest) || (latest.username ?? '') !== oldHandle)) {
      return new Error(usernameHint(latest));
    }
    return null;
  };
  if (!store.db) {
    const refusal = settle(store.volatileProfiles.get(target));
    return refusal ? Promise.reject(refusal) : Promise.resolve();
  }
  return new Promise((resolve, reject) => {
    let refusal = null;
    const tx = store.db.transaction('profiles', 'readwrite', { durability: 'strict' });
    const profiles = tx.objectStore('profiles');
    const read = profiles.get(target);
    read.onsuccess = () => {
      refusal = settle(read.result);
      if (refusal) tx.abort();
      else profiles.put(updated, target);
    };
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(refusal ?? tx.error ?? new Error('Could not save profile.'));
  });
}

export function usernameAvailability(input, error) {
  const block = el('div', 'username-check');
  const result = el('p', 'muted');
  result.setAttribute('role', 'status');
  input.addEventListener('input', () => { result.textContent = ''; });
  const check = taskButton('Check availability', async () => {
    result.textContent = '';
    const handle = normaliseHandle(input.value);
    if (!validNewUsername(handle)) throw new Error(usernameFormatHelp);
    if (store.developerLogin) {
      result.textContent = 'Valid format for a local test username.';
      return;
    }
    const free = await usernameAvailable(handle);
    if (normaliseHandle(input.value) !== handle) return;
    result.textContent = free ? `@${handle} is available.` : `@${handle} is already taken.`;
  }, error, 'soft');
  block.append(check, result);
  return block;
}

export function usernamePage(view) {
  const card = el('section', 'preference-card account-setup');
  heading(card, 'Set up your profile', 'Choose a username people can find in Explore, a nickname, and optional profile artwork.');
  const box = el('div', 'profile-editor');
  card.append(box);
  view.append(card);
  profileEditor(box);
}

function sessionLive() {
  return accountActive() && net.session.expires > Date.now();
}

function chooser(types) {
  const input = el('input');
  input.type = 'file';
  input.accept = types;
  input.hidden = true;
  return input;
}

export function profileEditor(setup) {
  const tester = store.developerLogin;
  if (!setup && !tester && !sessionLive()) return;
  const target = store.owner;
  const profile = store.profile;
  const box = setup ?? dialog('Edit profile', 'profile-dialog');
  const draft = { ...profile };
  let busy = false;

  const nickname = field('Nickname', profile.name ?? '');
  nickname.input.maxLength = 48;
  const username = field('Username', profile.username ?? '');
  Object.assign(username.input, { placeholder: 'e.g. paperlantern', maxLength: 24, spellcheck: false });
  username.input.setAttribute('autocapitalize', 'none');
  username.input.setAttribute('autocomplete', 'off');
  const lockedName = inCooldown(profile) && !(setup && tester);
  username.input.disabled = lockedName;
  const usernameBlock = el('div', 'username-field');
  usernameBlock.append(username.wrap, el('p', 'muted field-note', setup ? usernameFormatHelp : usernameHint(profile)));
  const bio = el('label', 'hub-field', 'About me');
  const bioText = el('textarea');
  Object.assign(bioText, { rows: 3, placeholder: 'What do you like to make?', maxLength: 180, value: profile.bio ?? '' });
  bio.append(bioText);

  const feedback = el('p', 'muted profile-feedback');
  feedback.setAttribute('role', 'status');
  const error = el('p', 'hub-error');
  error.setAttribute('role', 'alert');

  // Pictures.
  const bannerPreview = pic(showBanner(draft), 'profile-preview');
  const avatarPreview = el('div', 'edit-avatar');
  const showAvatar = () => avatarPreview.replaceChildren(profileAvatar(draft));
  showAvatar();
  const bannerFile = chooser('image/jpeg,image/png,image/webp,image/gif');
  const pictureFile = chooser('image/jpeg,image/png,image/webp');
  const presets = el('div', 'avatar-presets');
  const markPresets = () => {
    for (const button of presets.children) button.setAttribute('aria-pressed', String(button.dataset.avatar === (draft.avatar || 'star')));
  };
  for (const [id, label] of studioAvatars) {
    const preset = btn(label, () => {
      if (busy) return;
      draft.avatar = id;
      showAvatar();
      markPresets();
    }, 'soft', id);
    preset.dataset.avatar = id;
    presets.append(preset);
  }
  markPresets();
  const custom = accountActive() && !tester;

  async function chosen(input, banner) {
    const file = input.files[0];
    input.value = '';
    if (!file || busy) return;
    busy = true;
    error.textContent = '';
    feedback.textContent = banner ? 'Opening banner…' : 'Checking profile picture…';
    try {
      const made = await profileImage(file, banner);
      if (banner) {
        draft.banner = made.image;
        draft.bannerStill = made.still;
        bannerPreview.src = showBanner(draft);
        feedback.textContent = 'Banner ready to save.';
      } else {
        const answer = await studioMedia({ action: 'avatar', image: made.image });
        let verdict;
        try {
          verdict = await answer.json();
        } catch {
          verdict = null;
        }
        if (verdict?.approved !== true) throw new Error('This picture did not pass the safety check. Choose another image.');
        draft.avatar = made.image;
        showAvatar();
        markPresets();
        feedback.textContent = 'Picture checked and ready to save.';
      }
    } catch (failure) {
      feedback.textContent = '';
      if (failure?.name === 'TimeoutError' || failure?.name === 'NetworkError') actionError(error, failure);
      else error.textContent = failure?.message || 'Could not read this image.';
    } finally {
      busy = false;
    }
  }
  bannerFile.addEventListener('change', () => chosen(bannerFile, true));
  pictureFile.addEventListener('change', () => chosen(pictureFile, false));

  const pictures = el('div', 'profile-pictures');
  const bannerRow = el('div', 'account-actions');
  bannerRow.append(
    btn('Change banner', () => bannerFile.click(), 'soft', 'image'),
    btn('Default banner', () => {
      if (busy) return;
      draft.banner = '';
      draft.bannerStill = '';
      bannerPreview.src = showBanner(draft);
    }, 'quiet'),
  );
  pictures.append(bannerPreview, bannerFile, pictureFile, bannerRow,
    el('p', 'muted field-note', 'JPG, PNG, WebP or animated GIF · up to 3 MB'),
    el('h3', '', 'Profile picture'), avatarPreview, presets,
    el('p', 'muted field-note', custom
      ? 'Choosing a custom picture sends a cropped copy to OpenAI for a safety check before you can save it.'
      : 'Sign in online to use a custom picture. Studio icons work offline.'));
  if (custom) pictures.append(btn('Check a custom picture', () => pictureFile.click(), 'soft', 'image'));

  const save = taskButton(setup ? 'Continue' : 'Save profile', async () => {
    if (busy) throw new Error('Wait for the image check to finish.');
    const moved = () => store.owner !== target;
    if (moved()) throw new Error('Your account changed. Open your profile again.');
    const name = nickname.input.value.trim();
    const handle = normaliseHandle(username.input.value);
    if (!name) throw new Error('Enter a nickname.');
    const changed = handle !== (draft.username ?? '');
    if ((changed || setup) && !validNewUsername(handle)) throw new Error(usernameFormatHelp);
    if (changed && inCooldown(profile) && !(setup && tester)) throw new Error(usernameHint(profile));
    let changedAt = profile.usernameChangedAt;
    if (changed) {
      if (tester) {
        changedAt = Date.now();
      } else {
        const answer = await setUsername(handle);
        changedAt = Date.parse(answer?.changed_at);
        if (!Number.isFinite(changedAt) || answer?.username !== handle) throw new Error('Could not confirm the username change.');
      }
    }
    if (moved()) throw new Error('Your account changed. Open your profile again.');
    const updated = {
      ...profile,
      usernameChangedAt: changedAt,
      name,
      username: changed ? handle : profile.username,
      bio: bioText.value.trim(),
      avatar: draft.avatar,
      banner: draft.banner,
      bannerStill: draft.bannerStill,
    };
    if (updated.usernameChangedAt === undefined) delete updated.usernameChangedAt;
    await saveProfileDetails(updated, target, profile.username ?? '', changed && !(setup && tester));
    store.volatileProfiles.set(target, updated);
    if (moved()) return;
    store.profile = updated;
    if (setup) {
      navigate(updated.setup ? (tester ? 'Profile' : 'Home') : 'Setup');
    } else {
      dismiss();
      renderHub();
    }
  }, error);

  if (setup) box.append(usernameBlock, usernameAvailability(username.input, error), nickname.wrap);
  box.append(pictures, feedback);
  if (!setup) box.append(nickname.wrap, usernameBlock);
  box.append(bio, error, save);
}
