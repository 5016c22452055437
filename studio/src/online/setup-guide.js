// The online setup guide: how a community owner sets up the service, with the
// whole database script to copy. The text and the script are made by the
// build from the same files the schema tests run.
import { el, btn } from '../shell/dom.js';
import { dialog } from '../shell/dialog.js';
import { schemaSql, setupSections } from 'setup-guide-data';

// Text between pairs of ** marks is bold; everything else stands as written.
function paragraph(line) {
  const p = el('p');
  line.split('**').forEach((piece, i) => {
    if (piece) p.append(i % 2 ? el('strong', '', piece) : piece);
  });
  return p;
}

export function onlineSetupGuide() {
  const body = dialog('Online setup guide', 'setup-guide');
  const status = el('p', 'guide-status');
  status.setAttribute('role', 'status');
  const script = el('textarea', 'guide-script');
  script.readOnly = true;
  script.rows = 8;
  script.spellcheck = false;
  script.value = schemaSql;
  script.setAttribute('aria-label', 'Complete schema.sql');
  const groups = setupSections.map((section, i) => {
    const group = el('details', 'tool-group');
    group.append(el('summary', '', section.title), ...section.lines.map(paragraph));
    if (i === 1) group.append(script);
    return group;
  });
  const copy = btn('Copy schema.sql', async () => {
    try {
      await navigator.clipboard.writeText(schemaSql);
      status.textContent = 'Copied. Paste the script into Supabase SQL Editor.';
    } catch {
      // Without the clipboard the maker copies by hand: the whole script is ready selected.
      groups[1].open = true;
      script.focus();
      script.select();
      status.textContent = 'The whole script is selected. Use Copy on your device.';
    }
  }, 'primary', 'copy');
  body.append(el('p', 'dialog-note', 'Start with email. Step 2 contains the entire database script.'), copy, status, ...groups);
}
