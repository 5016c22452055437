// Signed access tokens as the hosted auth issues them (HS256 JWTs) and the
// opaque random strings used for refresh tokens, codes and keys.
import { createHmac, randomBytes, timingSafeEqual, createHash } from 'node:crypto';

const base64url = (buffer) => Buffer.from(buffer).toString('base64url');

export const randomText = (bytes = 24) => randomBytes(bytes).toString('base64url');

// Six decimal digits, the length the hosted mailer sends by default.
export const randomCode = () => String(randomBytes(4).readUInt32BE() % 1_000_000).padStart(6, '0');

export const s256 = (verifier) => createHash('sha256').update(verifier, 'ascii').digest('base64url');

export function signToken(secret, claims) {
  const head = base64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
  const body = base64url(JSON.stringify(claims));
  const mac = createHmac('sha256', secret).update(`${head}.${body}`).digest('base64url');
  return `${head}.${body}.${mac}`;
}

// The claims of a token signed with secret, or { error: 'invalid' | 'expired' }.
export function readToken(secret, token, nowSeconds) {
  const parts = String(token).split('.');
  if (parts.length !== 3) return { error: 'invalid' };
  const expected = createHmac('sha256', secret).update(`${parts[0]}.${parts[1]}`).digest();
  const given = Buffer.from(parts[2], 'base64url');
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) return { error: 'invalid' };
  let header;
  let claims;
  try {
    header = JSON.parse(Buffer.from(parts[0], 'base64url').toString('utf8'));
    claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
  } catch {
    return { error: 'invalid' };
  }
  if (header?.alg !== 'HS256' || !claims || typeof claims !== 'object') return { error: 'invalid' };
  if (typeof claims.exp === 'number' && claims.exp <= nowSeconds) return { error: 'expired' };
  return { claims };
}
