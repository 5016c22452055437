// The one modal dialog: every dialog, player and reader of the page opens in
// it, and opening replaces what it showed.
import { $, el, btn, iconBtn } from './dom.js';
import { stop } from '../desk/draw.js';

const closeHooks = [];
const leaveHooks = [];

// Parts that own something shown in the dialog (players, readers, narration)
// register what to stop when it closes.
export function onDialogClosed(hook) {
  closeHooks.push(hook);
}

// Parts that keep something about what the dialog shows (the reading place)
// register what to save before its content is replaced or closed.
export function onDialogLeaving(hook) {
  leaveHooks.push(hook);
}

function leaving() {
  for (const hook of leaveHooks) hook();
}

export function dialog(title, cls = '') {
  leaving();
  // The preview would keep changing the desk behind the dialog.
  stop();
  const modal = $('modal');
  const body = $('dialogBody');
  modal.className = cls;
  body.replaceChildren();
  const head = el('div', 'dialog-head');
  head.append(el('h2', '', title), iconBtn('Close', dismiss, 'close'));
  body.append(head);
  if (!modal.open) modal.showModal();
  return body;
}

export function dismiss() {
  const modal = $('modal');
  leaving();
  if (modal.open) modal.close();
}

export function wireDialog() {
  const modal = $('modal');
  // Runs however the dialog closed (its button, dismiss, Escape). The event
  // comes later than the closing, so a dialog opened again in between is left alone.
  // Escape: saved before the browser starts closing.
  modal.addEventListener('cancel', leaving);
  modal.addEventListener('close', () => {
    if (modal.open) return;
    leaving();
    for (const hook of closeHooks) hook(modal);
  });
}

function buttonRow(...buttons) {
  const row = el('div', 'dialog-buttons');
  row.append(...buttons);
  return row;
}

export function askName(title, value, done) {
  const body = dialog(title);
  const input = el('input');
  input.type = 'text';
  input.value = value;
  input.maxLength = 80;
  input.placeholder = 'Enter a name';
  input.setAttribute('aria-label', title);
  const submit = () => {
    const name = input.value.trim();
    if (!name) {
      input.focus();
      return;
    }
    dismiss();
    done(name);
  };
  const saveButton = btn('Save', submit, 'primary');
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing && event.keyCode !== 229) {
      event.preventDefault();
      saveButton.click();
    }
  });
  body.append(input, buttonRow(btn('Cancel', dismiss), saveButton));
  input.focus();
  input.select();
}

export function confirmAction(title, detail, label, act) {
  const body = dialog(title);
  body.append(
    el('p', 'dialog-note', detail),
    buttonRow(btn('Cancel', dismiss), btn(label, () => { dismiss(); act(); }, 'primary')),
  );
}
