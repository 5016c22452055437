// The short notice and the editor's save-status line.
import { $ } from './dom.js';

const noticeTime = 3300;
let noticeTimer = 0;

// A new notice replaces the one on screen and restarts its time.
export function toast(msg) {
  const box = $('toast');
  box.textContent = msg;
  box.classList.add('show');
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => box.classList.remove('show'), noticeTime);
}

export function status(msg, error = false) {
  const line = $('saved');
  line.textContent = msg;
  line.classList.toggle('error', error);
  $('projectMenu')?.setAttribute('title', `Project menu · ${msg}`);
}
