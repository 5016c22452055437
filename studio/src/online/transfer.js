// Guest drafts into the account: at sign-in every work of the device's guest
// library moves into the account's library in one storage transaction (the
// claim), and each moved draft is then uploaded once as a private snapshot.
// A moved draft keeps its retry marker until its snapshot is stored, so no
// failure of the network, the service or the page can lose it. Another
// device of the same account restores the snapshots it does not have. This is
// a one-time hand-over, not a synchronisation.
import { $ } from '../shell/dom.js';
import { shell, renderHub } from '../shell/nav.js';
import { readLocal, writeLocal } from '../shell/local.js';
import { store, uuid, ownerKey } from '../shell/storage.js';
import { flushSaves, loadWork, moveWorks, setCardFields, storeUnlessStored } from '../shell/saving.js';
import { prepare } from '../desk/pictures.js';
import { valid } from '../document/project.js';
import { net, requestService, token, accountActive } from './connection.js';

const guestOwner = 'device';
export const draftAPI = '/rest/v1/ovalune_private_drafts';
// Snapshot ids listed per request.
const PAGE = 100;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

// `jobs`: owner key -> the running transfer job; `message`: the last failure
// of the open account's job, "" when none.
export const transferState = { jobs: new Map(), message: '' };

// Hub pages that show the library or the transfer notice, drawn again when a job ends.
const showsLibrary = new Set(['Home', 'Profile', 'Story writing', 'Animations']);
// Whether something on screen (a tour) must not be drawn over; given at wiring time.
let busy = () => false;

export const claimToast = (moved) => (moved === 1
  ? 'Your draft moved to your account library.'
  : `${moved} drafts moved to your account library.`);

// A guest id is kept when it is a UUID the account does not use yet.
const claimedId = (id, taken) => (!taken && typeof id === 'string' && UUID.test(id) ? id : uuid());

/** Moves every guest draft into target's library, all or none; the number moved. */
export async function claimDeviceDrafts(target) {
  // A guest edit still waiting would otherwise be written after the move.
  await flushSaves();
  const claimed = { published: false, pendingTransfer: true };
  if (store.db) {
    const moved = await moveWorks(guestOwner, target, claimedId, claimed);
    store.volatileLibraries.delete(guestOwner);
    return moved;
  }
  const guests = store.volatileLibraries.get(guestOwner) ?? [];
  if (!store.volatileLibraries.has(target)) store.volatileLibraries.set(target, []);
  const library = store.volatileLibraries.get(target);
  for (const record of guests) {
    const taken = library.some((r) => r.id === record.id);
    library.push({ ...record, ...claimed, owner: target, id: claimedId(record.id, taken) });
  }
  store.volatileLibraries.set(guestOwner, []);
  return guests.length;
}

/**
 * Before an account's library loads: a signed-in account takes the guest
 * drafts at every sign-in (claim true) and whenever its claim was cut short.
 * The `claim` entry names the account until the move is done, so a page closed
 * midway repeats it at the next load. The number moved.
 */
export async function claimAtLoad(claim) {
  const owner = ownerKey();
  const session = net.session;
  const online = !store.developerLogin && Boolean(session?.id) && owner === `${net.service.url}|${session.id}`;
  if (!online || (!claim && readLocal('claim', null) !== owner)) return 0;
  writeLocal('claim', owner);
  const moved = await claimDeviceDrafts(owner);
  writeLocal('claim', null);
  return moved;
}

/** Removes a record's retry marker in storage, then from the record and the library shown. */
export async function markTransferred(record) {
  await setCardFields(record, {}, ['pendingTransfer']);
  delete record.pendingTransfer;
  const shown = store.volatileLibraries.get(record.owner)?.find((r) => r.id === record.id);
  if (shown) delete shown.pendingTransfer;
}

// The document of a library record, read without keeping it in memory.
async function documentOf(record) {
  if (record.data && (record === store.currentWork || !store.db || record.unsaved)) return record.data;
  const project = await loadWork(record);
  if (record !== store.currentWork && store.db && !record.unsaved) delete record.data;
  return project;
}

function savedTime(text) {
  const when = Date.parse(text);
  return Number.isFinite(when) ? when : Date.now();
}

/** Uploads target's pending snapshots, then restores the ones this device lacks. */
export async function transferSnapshots(target) {
  const access = await token();
  const user = net.session.id;
  // Ends silently once the account is no longer the one open.
  const active = () => accountActive() && store.owner === target && net.session?.id === user;
  if (!active()) return;

  for (const record of [...store.library]) {
    if (!record.pendingTransfer || record.owner !== target) continue;
    const document = await documentOf(record);
    if (!active()) return;
    // A snapshot stored before (a repeated upload) stays as it is and counts as stored.
    await requestService(`${draftAPI}?on_conflict=owner,id`, 'POST', { id: record.id, document }, access,
      { Prefer: 'resolution=ignore-duplicates,return=minimal' });
    if (!active()) return;
    await markTransferred(record);
    if (!active()) return;
  }

  let after = null;
  for (;;) {
    const query = new URLSearchParams({ select: 'id,saved_at', owner: `eq.${user}`, order: 'id.asc', limit: String(PAGE) });
    if (after !== null) query.set('id', `gt.${after}`);
    const rows = await requestService(`${draftAPI}?${query}`, 'GET', null, access);
    if (!active()) return;
    const listed = Array.isArray(rows) ? rows.filter((row) => typeof row?.id === 'string') : [];
    for (const row of listed) {
      if (store.library.some((r) => r.id === row.id)) continue;
      await restore(row, user, access, target);
      if (!active()) return;
    }
    if (listed.length < PAGE) return;
    after = listed.at(-1).id;
  }
}

// One snapshot into the open library; one whose key is stored already (another
// window restored it, or edited it since) keeps the stored work.
async function restore(row, user, access, target) {
  const query = new URLSearchParams({ select: 'document', owner: `eq.${user}`, id: `eq.${row.id}` });
  const found = await requestService(`${draftAPI}?${query}`, 'GET', null, access);
  const document = Array.isArray(found) ? found[0]?.document : null;
  if (!valid(document)) return;
  try {
    await prepare(document, true);
  } catch {
    // A picture this browser cannot decode: left on the service, as a damaged snapshot is.
    return;
  }
  let record = { owner: target, id: row.id, updated: savedTime(row.saved_at), published: false, data: document };
  if (store.db) {
    const stored = await storeUnlessStored(record);
    if (stored) record = stored;
    else delete record.data;
  }
  if (store.owner !== target || store.library.some((r) => r.id === record.id)) return;
  store.library.push(record);
}

// Failures that the community's owner fixes by running the current script.
const schemaProblem = /ovalune_private_drafts|schema cache|permission denied/i;

/** Starts a transfer job for target in the background, unless one runs. */
export function refreshTransfers(target) {
  if (!accountActive() || store.owner !== target || transferState.jobs.has(target)) return;
  transferState.message = '';
  const stillOpen = () => accountActive() && store.owner === target;
  const job = transferSnapshots(target)
    .catch((error) => {
      if (!stillOpen()) return;
      transferState.message = schemaProblem.test(String(error?.message ?? ''))
        ? 'Private backup needs the updated schema.sql in Settings → Online setup guide.'
        : 'Private backup is unavailable. Your local projects are still saved.';
    })
    .finally(() => {
      transferState.jobs.delete(target);
      if (stillOpen() && showsLibrary.has(shell.page) && !$('modal').open && !busy()) renderHub();
    });
  transferState.jobs.set(target, job);
}

// Sign-out forgets the open account's transfer failure.
export function clearTransferMessage() {
  transferState.message = '';
}

// The network is back: pending drafts of the open account try again.
// `isBusy`: true while the hub must not be drawn again under the user.
export function wireTransfers(isBusy = () => false) {
  busy = isBusy;
  window.addEventListener('online', () => refreshTransfers(store.owner));
}
