// The community database under test: a throw-away cluster with the hosted
// service's auth stand-in and the studio's script applied, and the ways a
// test acts on it as the REST layer does (a request role and its claims, set
// for one transaction only).
import { readFileSync } from 'node:fs';
import { startCluster } from './cluster.mjs';

export const schemaText = readFileSync(new URL('../../online/schema', import.meta.url), 'utf8');
const authStandIn = readFileSync(new URL('./auth-stand-in.sql', import.meta.url), 'utf8');

// Who makes a request: `anonymous`, `signedIn(id)`, or a token without a
// subject (a role but no account).
export const anonymous = { role: 'anon', claims: { role: 'anon' } };
export const signedIn = (id) => ({ role: 'authenticated', claims: { sub: id, role: 'authenticated' } });
export const noSubject = { role: 'authenticated', claims: { role: 'authenticated' } };
const requestRoles = new Set(['anon', 'authenticated']);

// Runs the script as the service's SQL editor does: one text, as the
// dashboard role. A failure leaves the session usable for the next query.
export async function applySchema(client, text = schemaText) {
  await client.query('set role dashboard');
  try {
    await client.query(text);
  } catch (error) {
    await client.query('rollback');
    throw error;
  } finally {
    await client.query('reset role');
  }
}

export async function startDatabase() {
  const cluster = await startCluster();
  const admin = await cluster.connect();
  try {
    await admin.query(authStandIn);
    await applySchema(admin);
  } catch (error) {
    await admin.end();
    await cluster.stop();
    throw error;
  }
  const clients = [];
  return {
    admin,
    // A further connection as the superuser, closed by stop().
    async connect() {
      const client = await cluster.connect();
      clients.push(client);
      return client;
    },
    async newUser(email = null) {
      const { rows } = await admin.query('insert into auth.users (email) values ($1) returning id', [email]);
      return rows[0].id;
    },
    async stop() {
      await Promise.all([admin, ...clients].map((client) => client.end().catch(() => {})));
      await cluster.stop();
    },
  };
}

// Runs work(client) in one transaction as `who`, then rolls it back (or
// commits when asked). `before` runs first as the superuser inside the same
// transaction, to break a rule for that transaction only.
export async function actAs(client, who, work, { commit = false, before } = {}) {
  if (!requestRoles.has(who.role)) throw new Error(`not a request role: ${who.role}`);
  await client.query('begin');
  try {
    if (before) await before(client);
    await client.query(`set local role ${client.escapeIdentifier(who.role)}`);
    // set_config(..., true) is `set local request.jwt.claims`, with the value bound.
    await client.query("select set_config('request.jwt.claims', $1, true)", [JSON.stringify(who.claims)]);
    const result = await work(client);
    await client.query(commit ? 'commit' : 'rollback');
    return result;
  } catch (error) {
    await client.query('rollback');
    throw error;
  }
}

// A statement's outcome as the tests compare it: the number of rows it saw or
// changed, 'denied' when a privilege is missing, or 'refused' when a row
// policy rejects a new row (the same error code, told apart by its message).
export async function outcome(client, sql, params = []) {
  try {
    const result = await client.query(sql, params);
    return result.rowCount;
  } catch (error) {
    if (error.code !== '42501') throw error;
    return /row-level security/.test(error.message) ? 'refused' : 'denied';
  }
}

// The error a statement raises (fails the test when it succeeds).
export async function failure(client, sql, params = []) {
  try {
    await client.query(sql, params);
  } catch (error) {
    return error;
  }
  throw new Error(`expected to fail: ${sql}`);
}
