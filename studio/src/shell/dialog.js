// The one modal dialog: every dialog, player and reader of the page opens in
// it, and opening replaces what it showed.
// Features that own something shown in it (players, readers) or behind it (the
// preview) register their stops with the page's moments: "dialog", "dismiss" and
// "closed".
import { $, el, btn, iconBtn } from './dom.js';
import { leave } from './hooks.js';

export function dialog(title, cls = '') {
  leave('dialog');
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
  leave('dismiss');
  if (modal.open) modal.close();
}

// The back request's check for the dialog: an open one is dismissed.
export function dismissOpenDialog() {
  if (!$('modal').open) return false;
  dismiss();
  return true;
}

export function wireDialog() {
  const modal = $('modal');
  // Escape: what the dialog shows is saved before the browser starts closing it.
  modal.addEventListener('cancel', () => leave('dismiss'));
  // Runs however the dialog closed (its button, dismiss, Escape). The event
  // comes later than the closing, so a dialog opened again in between is left alone.
  modal.addEventListener('close', () => {
    if (!modal.open) leave('closed', modal);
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
