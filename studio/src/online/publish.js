// Publishing to the community: the list of published works and one work read
// for playing (anyone may), and a signed-in maker's publish, update and
// withdrawal of a work of their library through the "Work visibility" dialog.
// A publication is a snapshot: later edits stay in the draft until updated.
import { el } from '../shell/dom.js';
import { dialog, dismiss } from '../shell/dialog.js';
import { toast } from '../shell/notices.js';
import { renderHub } from '../shell/nav.js';
import { store } from '../shell/storage.js';
import { loadWork, flushSaves, setCardFields } from '../shell/saving.js';
import { valid } from '../document/project.js';
import { publicStoryKeys, registerStoryKey } from '../story/keys.js';
import { requestService, token, accountActive, taskButton } from './connection.js';

export const worksAPI = '/rest/v1/ovalune_works';
// The newest this many are listed.
const LISTED = 60;
// The table takes documents up to 4,000,000 bytes; the rest of the row and the
// server's own text form need the margin.
export const PUBLISH_LIMIT = 3_900_000;

const UNAVAILABLE = 'This work is unavailable.';
const byId = (id) => `?id=eq.${encodeURIComponent(id)}`;

/** The newest published works: id, creator, title, kind and updated_at of each. */
export async function publications() {
  const rows = await requestService(`${worksAPI}?select=id,creator,title,kind,updated_at&order=updated_at.desc&limit=${LISTED}`);
  if (!Array.isArray(rows)) throw new Error('Could not load community works.');
  return rows.filter((row) => row && typeof row.id === 'string' && typeof row.title === 'string');
}

/** A published work's document, checked whole; "This work is unavailable." otherwise. */
export async function readPublication(id) {
  const rows = await requestService(`${worksAPI}${byId(id)}&select=document`);
  const project = Array.isArray(rows) ? rows[0]?.document : null;
  if (!valid(project)) throw new Error(UNAVAILABLE);
  return project;
}

export const publicationKey = (id) => `publication/${id}`;

// Reading places, discoveries and the resume shelves know a publication by its
// key. Only the latest copy read of each publication keeps it, so works read
// once are not held for the page's life.
export function registerPublication(project, id) {
  const key = publicationKey(id);
  for (const [work, known] of publicStoryKeys) if (known === key) publicStoryKeys.delete(work);
  registerStoryKey(project, key);
  return project;
}

/** A publication read and registered under its story key, ready to play. */
export async function loadPublication(id) {
  return registerPublication(await readPublication(id), id);
}

/** The published row's fields for a work, as the table takes them. */
export function publishedRow(project, creator) {
  return {
    creator,
    title: project.title,
    kind: project.mode === 'animation' ? 'animation' : 'story',
    document: project,
  };
}

// The open work's document as edited; any other as stored.
async function documentOf(record) {
  if (record === store.currentWork && record.data) return record.data;
  const keep = Boolean(record.data);
  const project = await loadWork(record);
  if (!keep && store.db && !record.unsaved && record !== store.currentWork) delete record.data;
  return project;
}

/**
 * Publishes or updates the public copy of a record of the open account, or
 * withdraws it (remove true), then keeps the new state with the record. A
 * change of account while waiting writes nothing for the new one.
 */
export async function shareWork(record, remove) {
  const target = store.owner;
  if (!accountActive() || record.owner !== target) throw new Error('Sign in to the account that owns this project.');
  const access = await token();
  const changed = () => !accountActive() || store.owner !== target;
  if (changed()) throw new Error('Your account changed. Open the project again.');
  if (remove) {
    await requestService(`${worksAPI}${byId(record.id)}`, 'DELETE', null, access);
  } else {
    const row = publishedRow(await documentOf(record), store.profile?.name ?? '');
    if (changed()) throw new Error('Your account changed. Open the project again.');
    if (new TextEncoder().encode(JSON.stringify(row)).length > PUBLISH_LIMIT) {
      throw new Error('This project is too large to publish. Export it as a file instead.');
    }
    const found = await requestService(`${worksAPI}${byId(record.id)}&select=id`, 'GET', null, access);
    if (Array.isArray(found) && found.length) {
      // Ask for the id back: a row that is not this account's changes nothing,
      // and that must not read as published.
      const updated = await requestService(`${worksAPI}${byId(record.id)}&select=id`, 'PATCH', row, access,
        { Prefer: 'return=representation' });
      if (!Array.isArray(updated) || !updated.length) throw new Error('Sign in to the account that owns this project.');
    } else {
      await requestService(worksAPI, 'POST', { id: record.id, ...row }, access, { Prefer: 'return=minimal' });
    }
  }
  // The service holds the new state now; the library shows it even when the
  // device cannot store it, and the failure is said.
  record.published = !remove;
  try {
    await flushSaves();
    await setCardFields(record, { published: !remove });
  } catch (error) {
    throw new Error(remove
      ? 'The public copy was removed, but device storage could not record it.'
      : 'The public copy was saved, but device storage could not record it.', { cause: error });
  }
}

/** The "Work visibility" dialog of a record of the open account. */
export function visibility(record) {
  if (!accountActive() || record.owner !== store.owner) return;
  const body = dialog('Work visibility');
  const error = el('p', 'hub-error');
  error.setAttribute('role', 'alert');
  const done = (sentence) => {
    dismiss();
    renderHub();
    toast(sentence);
  };
  const actions = el('div', 'dialog-buttons');
  actions.append(taskButton(record.published ? 'Update public copy' : 'Publish to Explore', async () => {
    await shareWork(record, false);
    done('Published to Explore.');
  }, error));
  if (record.published) {
    actions.append(taskButton('Make private', async () => {
      await shareWork(record, true);
      done('Public copy removed.');
    }, error, 'soft'));
  }
  body.append(
    el('h3', 'visibility-title', record.title ?? record.data?.title ?? ''),
    el('p', 'dialog-note', 'Publishing shares a playable copy of this project and your display name in Explore. Future edits stay in your draft until you update the public copy.'),
    error,
    actions,
  );
}
