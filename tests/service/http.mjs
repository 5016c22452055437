// Reading requests and writing answers the way the hosted gateway does,
// including its CORS headers: the page runs from a file: URL, so every call
// is cross-origin (Origin: null) and carries no credentials.

export const corsHeaders = {
  'Access-Control-Allow-Origin': '*',
};

const defaultAllowedHeaders = 'authorization, x-client-info, apikey, content-type, prefer, accept, range, accept-profile, content-profile';

export function preflight(req, res) {
  res.writeHead(200, {
    ...corsHeaders,
    'Access-Control-Allow-Methods': 'GET,HEAD,PUT,PATCH,POST,DELETE,OPTIONS',
    'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] || defaultAllowedHeaders,
    'Access-Control-Max-Age': '3600',
    'Content-Length': '0',
  });
  res.end();
}

export function send(res, status, body, headers = {}) {
  const text = body === undefined ? '' : typeof body === 'string' ? body : JSON.stringify(body);
  const type = body === undefined ? {} : { 'Content-Type': typeof body === 'string' ? 'text/plain; charset=utf-8' : 'application/json; charset=utf-8' };
  res.writeHead(status, { ...corsHeaders, ...type, ...headers, 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

export function sendBytes(res, status, bytes, type, headers = {}) {
  res.writeHead(status, { ...corsHeaders, 'Content-Type': type, ...headers, 'Content-Length': bytes.length });
  res.end(bytes);
}

export async function readBody(req, limit = 16 * 1024 * 1024) {
  const chunks = [];
  let size = 0;
  for await (const chunk of req) {
    size += chunk.length;
    if (size > limit) throw Object.assign(new Error('request body too large'), { tooLarge: true });
    chunks.push(chunk);
  }
  return Buffer.concat(chunks).toString('utf8');
}

// The parsed JSON body, undefined for an empty one, or a SyntaxError.
export function parseJson(text) {
  if (text.trim() === '') return undefined;
  try {
    return JSON.parse(text);
  } catch (error) {
    return error;
  }
}

export const bearerOf = (req) => {
  const match = /^Bearer\s+(\S+)\s*$/i.exec(req.headers.authorization ?? '');
  return match ? match[1] : null;
};
