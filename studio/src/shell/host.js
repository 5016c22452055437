// Native host bridge: an embedding application may offer operations on
// window.OvaluneNative; each is optional and the page falls back to the browser.
import { toast } from './notices.js';

// The operation bound to its host object, or null when the host lacks it.
export function nativeOp(name) {
  const host = globalThis.OvaluneNative;
  const op = host?.[name];
  return typeof op === 'function' ? op.bind(host) : null;
}

// The host reports how saving an exported project went.
globalThis.ovaluneExportResult = (message) => toast(message);
