// The account's username on the service: reading it back, asking whether one is
// free, and changing it. The server is the authority on both rule and cooldown.
import { store, storeProfile } from '../shell/storage.js';
import { requestService, token } from './connection.js';

// Draws the hub page again after a refresh changed what it shows; set by the hub.
let redraw = () => {};
export function onUsernameRefreshed(draw) {
  redraw = draw;
}

export async function usernameAvailable(handle) {
  return (await requestService('/rest/v1/rpc/ovalune_username_available', 'POST', { desired: handle }, await token())) === true;
}

/** Changes the username on the service: its `username` and `changed_at` answer. */
export async function setUsername(handle) {
  try {
    return await requestService('/rest/v1/rpc/ovalune_set_username', 'POST', { desired: handle }, await token());
  } catch (error) {
    if (/schema cache|ovalune_set_username/i.test(error?.message ?? '')) {
      throw new Error('Run the updated schema.sql from Settings → Account → Online setup guide to enable username changes.', { cause: error });
    }
    throw error;
  }
}

/** Copies the service's username of the account into its profile when it differs. */
export async function refreshUsername(target) {
  const profile = store.profile;
  const rows = await requestService('/rest/v1/ovalune_usernames?select=username,changed_at&limit=1', 'GET', null, await token());
  const row = Array.isArray(rows) ? rows[0] : null;
  if (store.owner !== target || store.profile !== profile || !row) return;
  const changedAt = Date.parse(row.changed_at);
  if (profile.username === row.username && profile.usernameChangedAt === changedAt) return;
  profile.username = row.username;
  profile.usernameChangedAt = changedAt;
  await storeProfile();
  if (store.owner === target) redraw();
}
