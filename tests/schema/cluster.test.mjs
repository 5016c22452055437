import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startCluster } from './cluster.mjs';

test('a throw-away cluster starts, answers and stops', async () => {
  const cluster = await startCluster();
  try {
    const client = await cluster.connect();
    const { rows } = await client.query('select current_setting($1) as version, 6 * 7 as answer', ['server_version_num']);
    await client.end();
    assert.equal(rows[0].answer, 42);
    assert.ok(Number(rows[0].version) >= 150000);
  } finally {
    await cluster.stop();
  }
});
