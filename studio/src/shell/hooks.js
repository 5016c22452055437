// The moments when the page leaves what it shows, and the back request. Features
// register at wiring time what each moment stops or saves, so the shell reaches
// them without importing them.

// Moment name -> stop operations, in registration order.
const moments = {
  // A dialog opens and replaces whatever the dialog showed.
  dialog: [],
  // The dialog is dismissed on purpose (dismiss, or Escape before the browser closes it).
  dismiss: [],
  // The dialog has closed, however it closed, and was not opened again meanwhile.
  closed: [],
  // Another screen is about to show.
  navigate: [],
  // Escape pressed anywhere on the page.
  escape: [],
  // The page became hidden (another tab, a minimised window, a locked screen).
  hidden: [],
  // The page is being unloaded or put away by the browser.
  pagehide: [],
};

// The back request's checks, in the order they are asked; the first that handles it wins.
const backSteps = [];

// While a player takes them, the page's visibility changes go to it alone.
let visibilityTaker = null;

export function takeVisibility(handler) {
  visibilityTaker = handler;
}

export function onLeave(names, stop) {
  for (const name of Array.isArray(names) ? names : [names]) {
    if (!moments[name]) throw new Error(`No moment called ${name}.`);
    moments[name].push(stop);
  }
}

// Runs every stop of the moment; one that throws costs only its own feature. True
// when any stop says it handled something (Escape then keeps its default from running).
export function leave(name, ...args) {
  let handled = false;
  for (const stop of moments[name]) {
    try {
      if (stop(...args) === true) handled = true;
    } catch {
      // The other features still stop.
    }
  }
  return handled;
}

// A check of the back request: returns true when it handled the request.
export function onBack(step) {
  backSteps.push(step);
}

export function backStepHandled() {
  return backSteps.some((step) => step() === true);
}

// The page-wide events that are moments of their own.
export function wireMoments() {
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && leave('escape')) e.preventDefault();
  });
  document.addEventListener('visibilitychange', () => {
    if (visibilityTaker) visibilityTaker();
    else if (document.hidden) leave('hidden');
  });
  window.addEventListener('pagehide', () => leave('pagehide'));
}
