// Local storage of small settings and per-reader state (every key carries the
// "ovalune." prefix and every value is JSON text), and the session storage of the
// developer tools' flags.
// JSON values under keys that all carry `prefix`.
export function prefixedStore(prefix) {
  return {
    // A missing, cleared (null), unparsable or unreadable entry gives the
    // fallback; false, 0 and "" are real values and come back as they are.
    read(key, fallback) {
      try {
        const text = globalThis.localStorage.getItem(prefix + key);
        if (text === null) return fallback;
        const value = JSON.parse(text);
        return value === null ? fallback : value;
      } catch {
        return fallback;
      }
    },
    // Storage failures reach the caller, which knows what the user should be told.
    write(key, value) {
      globalThis.localStorage.setItem(prefix + key, JSON.stringify(value));
    },
  };
}

const studio = prefixedStore('ovalune.');
export const readLocal = studio.read;
export const writeLocal = studio.write;

// Session storage holds only the developer tools' flags; where it cannot be
// read, no flag is set.
export function readSession(key) {
  try {
    return globalThis.sessionStorage.getItem(key);
  } catch {
    return null;
  }
}

// Reads a flag and removes it, so it acts once.
export function takeSession(key) {
  const value = readSession(key);
  try {
    globalThis.sessionStorage.removeItem(key);
  } catch {
    // Nothing stored, nothing to remove.
  }
  return value;
}
