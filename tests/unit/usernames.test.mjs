// The username rule the page applies before asking the server, and the cooldown
// sentence it shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  normaliseHandle, validNewUsername, usernameHint, inCooldown, usernameCooldown,
} from '../../studio/src/online/username-rule.js';

test('an entry is trimmed, loses one leading @ and is lower-cased, then checked like the server', () => {
  const cases = [
    ['  @Paper_Lantern ', 'paper_lantern', true],
    ['ab_12', 'ab_12', false],
    ['a.b.c1', 'a.b.c1', true],
    ['@@abc', '@abc', false],
    ['x'.repeat(24), 'x'.repeat(24), true],
    ['x'.repeat(25), 'x'.repeat(25), false],
    ['abc-def', 'abc-def', false],
    ['mira draws', 'mira draws', false],
    ['ÄBCdef', 'äbcdef', false],
    ['12.ab', '12.ab', false],
  ];
  for (const [entry, handle, valid] of cases) {
    assert.equal(normaliseHandle(entry), handle, entry);
    assert.equal(validNewUsername(handle), valid, entry);
  }
});

test('the cooldown runs for thirty days from the last change', () => {
  const now = Date.UTC(2026, 11, 16, 12);
  const day = 24 * 60 * 60 * 1000;
  const recent = { username: 'mira', usernameChangedAt: now - 29 * day };
  assert.equal(inCooldown(recent, now), true);
  assert.match(usernameHint(recent, now), /^You can change your username again on .+\.$/);
  assert.ok(usernameHint(recent, now).includes(new Date(now + day).getFullYear().toString()));
  const old = { username: 'mira', usernameChangedAt: now - usernameCooldown };
  assert.equal(inCooldown(old, now), false);
  assert.equal(usernameHint(old, now), 'You can change your username once every 30 days.');
  // A username only ever stored on the device has no date and no cooldown.
  assert.equal(inCooldown({ username: 'mira' }, now), false);
  assert.equal(inCooldown({ usernameChangedAt: now }, now), false);
});
