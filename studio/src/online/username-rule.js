// The username rule and its cooldown, the same as the server's, so a handle the
// studio accepts is refused there only when taken or too soon. Pure.

export const usernameCooldown = 30 * 24 * 60 * 60 * 1000;

export const usernameFormatHelp = 'Use up to 24 characters and include at least three letters. Numbers, periods and underscores are allowed.';

/** What a typed entry means: trimmed, one leading "@" dropped, lower case. */
export function normaliseHandle(entry) {
  return String(entry ?? '').trim().replace(/^@/, '').toLowerCase();
}

export function validNewUsername(handle) {
  return /^[a-z0-9._]{3,24}$/.test(handle) && handle.replace(/[^a-z]/g, '').length >= 3;
}

export function nextUsernameDate(profile) {
  return (Number(profile?.usernameChangedAt) || 0) + usernameCooldown;
}

export function usernameHint(profile, now = Date.now()) {
  const next = nextUsernameDate(profile);
  if (next > now) {
    return `You can change your username again on ${new Date(next).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' })}.`;
  }
  return 'You can change your username once every 30 days.';
}

/** True while a profile with a username may not change it yet. */
export function inCooldown(profile, now = Date.now()) {
  return Boolean(profile?.username) && nextUsernameDate(profile) > now;
}
