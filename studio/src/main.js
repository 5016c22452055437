// Page entry: runs the load steps in their fixed order, then start-up.
import { icon } from './shell/dom.js';

for (const host of document.querySelectorAll('[data-icon]')) host.prepend(icon(host.dataset.icon));

const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)').matches;
setTimeout(() => {
  document.getElementById('launchScreen')?.remove();
  document.body.classList.remove('launching');
}, reducedMotion ? 0 : 600);
