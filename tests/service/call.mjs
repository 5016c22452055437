// How the tests talk to the stand-in: one request as the studio sends it
// (apikey always, a bearer token when given), the answer read whole.
// The answer as JSON; null when empty, undefined when it is not JSON.
function parsed(text) {
  try {
    return text ? JSON.parse(text) : null;
  } catch {
    return undefined;
  }
}

export async function call(service, method, path, { body, token, headers = {}, key = service.key } = {}) {
  const answer = await fetch(`${service.url}${path}`, {
    method,
    redirect: 'manual',
    headers: {
      ...(key ? { apikey: key } : {}),
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}),
      Origin: 'null',
      ...headers,
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  return { status: answer.status, headers: answer.headers, text, body: parsed(text) };
}
