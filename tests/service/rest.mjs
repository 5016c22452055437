// The REST layer over the real database: a table or function named in the
// path, read, written or called in one transaction as the caller's role with
// its claims set, so that every privilege and row rule is the database's own.
// Answers carry the REST layer's status codes and error bodies.
import {
  RestError, ident, params, parseQuery, parsePrefer, parseError,
  selectSql, whereSql, orderSql, pageSql,
} from './rest-grammar.mjs';

const schema = 'public';
const table = (name) => `${ident(schema)}.${ident(name)}`;

// What the REST layer learns of the exposed schema when it starts.
export async function loadSchemaCache(client) {
  const relations = await client.query(`
    select c.relname as name, a.attname as column
    from pg_class c
    join pg_namespace n on n.oid = c.relnamespace
    join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
    where n.nspname = $1 and c.relkind in ('r', 'v', 'm', 'p', 'f')
    order by c.relname, a.attnum`, [schema]);
  const keys = await client.query(`
    select c.relname as name, array_agg(a.attname order by k.ord) as columns
    from pg_index i
    join pg_class c on c.oid = i.indrelid
    join pg_namespace n on n.oid = c.relnamespace
    cross join lateral unnest(i.indkey) with ordinality as k(attnum, ord)
    join pg_attribute a on a.attrelid = c.oid and a.attnum = k.attnum
    where n.nspname = $1 and i.indisprimary
    group by c.relname`, [schema]);
  const functions = await client.query(`
    select p.proname as name, p.proretset as "returnsSet",
           (t.typtype = 'c' or (t.oid = 'record'::regtype and not p.proretset)) as composite,
           coalesce(p.proargnames, '{}') as names,
           coalesce(p.proargmodes::text[], '{}') as modes,
           array(select format_type(x, null) from unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) as x) as types,
           p.pronargs as "inputCount", p.pronargdefaults as "defaultCount"
    from pg_proc p
    join pg_namespace n on n.oid = p.pronamespace
    join pg_type t on t.oid = p.prorettype
    where n.nspname = $1 and p.prokind = 'f'`, [schema]);

  const tables = new Map();
  for (const { name, column } of relations.rows) {
    if (!tables.has(name)) tables.set(name, { columns: new Set(), primaryKey: [] });
    tables.get(name).columns.add(column);
  }
  for (const { name, columns } of keys.rows) if (tables.has(name)) tables.get(name).primaryKey = columns;

  const routines = new Map();
  for (const row of functions.rows) {
    const inputs = [];
    row.types.forEach((type, i) => {
      const mode = row.modes[i] ?? 'i';
      if (mode === 'i' || mode === 'b' || mode === 'v') inputs.push({ name: row.names[i] ?? '', type });
    });
    const firstDefault = inputs.length - row.defaultCount;
    const args = inputs.map((arg, i) => ({ ...arg, required: i < firstDefault }));
    if (!routines.has(row.name)) routines.set(row.name, []);
    routines.get(row.name).push({ name: row.name, args, returnsSet: row.returnsSet, composite: row.composite });
  }
  return { tables, routines };
}

// PostgreSQL error codes to the REST layer's HTTP statuses.
function statusOf(code, signedIn) {
  if (code === '42501') return signedIn ? 403 : 401;
  const exact = { 23503: 409, 23505: 409, 25006: 405, 42883: 404, '42P01': 404, '42P17': 500, 53400: 500, P0001: 400 };
  if (code in exact) return exact[code];
  const custom = /^PT(\d{3})$/.exec(code);
  if (custom) return Number(custom[1]);
  const byClass = { '08': 503, '09': 500, '0L': 403, '0P': 403, 25: 500, 28: 403, '2D': 500, 38: 500, 39: 500, '3B': 500, 40: 500, 53: 503, 54: 500, 55: 500, 57: 500, 58: 500, F0: 500, HV: 500, P0: 500, XX: 500 };
  return byClass[code.slice(0, 2)] ?? 400;
}

export function databaseError(error, signedIn) {
  if (!error.code) return new RestError(500, 'PGRST000', error.message);
  return new RestError(statusOf(error.code, signedIn), error.code, error.message, error.detail ?? null, error.hint ?? null);
}

const noTable = (name) =>
  new RestError(404, 'PGRST205', `Could not find the table '${schema}.${name}' in the schema cache`);

const badJson = (details = null) => new RestError(400, 'PGRST102', 'Empty or invalid json', details);

// The JSON text and row count of a row source, built in the database so that
// values come out exactly as the REST layer writes them.
const aggregate = (inner) =>
  `select coalesce(json_agg("pgrst_t"), '[]')::text as body, count("pgrst_t")::integer as n from (${inner}) as "pgrst_t"`;

function payloadColumns(body, tableInfo, name, search) {
  const rows = Array.isArray(body) ? body : [body];
  if (!rows.every((row) => row && typeof row === 'object' && !Array.isArray(row))) throw badJson();
  const listed = search.get('columns');
  const keys = listed
    ? listed.split(',').map((key) => key.trim()).filter(Boolean)
    : [...new Set(rows.flatMap((row) => Object.keys(row)))];
  for (const key of keys) {
    if (!tableInfo.columns.has(key)) {
      throw new RestError(400, 'PGRST204', `Could not find the '${key}' column of '${name}' in the schema cache`);
    }
  }
  return { rows, keys };
}

// Parses one request into a statement; run() executes it in the caller's transaction.
export function planRequest({ method, target, search, headers, body, cache }) {
  const prefer = parsePrefer(headers.prefer);
  const singular = /application\/vnd\.pgrst\.object\+json/.test(headers.accept ?? '');
  const { param, values } = params();
  const plan = { values, prefer, singular, method, kind: 'rows', readOnly: method === 'GET' || method === 'HEAD' };

  if (target.rpc) {
    const candidates = cache.routines.get(target.name) ?? [];
    const given = method === 'GET' || method === 'HEAD'
      ? Object.fromEntries([...search].filter(([key]) => candidates.some((c) => c.args.some((a) => a.name === key))))
      : body ?? {};
    if (!given || typeof given !== 'object' || Array.isArray(given)) throw badJson();
    const keys = Object.keys(given);
    const routine = candidates.find((c) =>
      keys.every((key) => c.args.some((a) => a.name === key)) && c.args.every((a) => !a.required || keys.includes(a.name)));
    if (!routine) {
      throw new RestError(404, 'PGRST202',
        `Could not find the function ${schema}.${target.name}${keys.length ? `(${[...keys].sort().join(', ')})` : ' without parameters'} in the schema cache`,
        `Searched for the function ${schema}.${target.name}${keys.length ? ` with parameters ${[...keys].sort().join(', ')}` : ' without parameters'}, but no matches were found in the schema cache.`);
    }
    const argNames = new Set(routine.args.map((a) => a.name));
    const used = routine.args.filter((a) => keys.includes(a.name));
    const argValues = Object.fromEntries(used.map((a) => [a.name, given[a.name]]));
    const call = `${table(target.name)}(${used.map((a) => `${ident(a.name)} := "pgrst_args".${ident(a.name)}`).join(', ')})`;
    const args = `json_to_record(${param(JSON.stringify(argValues))}::json) as "pgrst_args"(${used.length ? used.map((a) => `${ident(a.name)} ${a.type}`).join(', ') : '"pgrst_none" text'})`;
    if (!routine.returnsSet && !routine.composite) {
      plan.kind = 'scalar';
      plan.text = `select to_json(${call})::text as body from ${args}`;
      return plan;
    }
    const parts = parseQuery(search, method === 'GET' || method === 'HEAD' ? argNames : new Set());
    const q = '"pgrst_call"';
    plan.kind = routine.returnsSet ? 'rows' : 'object';
    plan.text = aggregate(`select ${selectSql(parts.select, q, param)} from ${args} cross join lateral ${call} as ${q}${whereSql(parts.where, q, param)}${parts.order.length ? ` order by ${orderSql(parts.order, q, param)}` : ''}${pageSql(parts, param)}`);
    return plan;
  }

  const info = cache.tables.get(target.name);
  if (!info) throw noTable(target.name);
  const name = table(target.name);
  const own = ident(target.name);
  const parts = parseQuery(search);
  const wantRows = prefer.return === 'representation';
  const returning = (statement) => {
    if (!wantRows) {
      plan.kind = 'count';
      return statement;
    }
    const q = '"pgrst_source"';
    return `with ${q} as (${statement} returning ${own}.*) ${aggregate(`select ${selectSql(parts.select, q, param)} from ${q}`)}`;
  };

  if (method === 'GET' || method === 'HEAD') {
    plan.text = aggregate(`select ${selectSql(parts.select, own, param)} from ${name}${whereSql(parts.where, own, param)}${parts.order.length ? ` order by ${orderSql(parts.order, own, param)}` : ''}${pageSql(parts, param)}`);
    if (prefer.count === 'exact') {
      const counted = params();
      plan.countText = `select count(*)::integer as n from ${name}${whereSql(parts.where, own, counted.param)}`;
      plan.countValues = counted.values;
    }
    plan.offset = parts.offset ?? 0;
    return plan;
  }
  if ((method === 'PATCH' || method === 'DELETE') && (parts.limit !== null || parts.offset !== null)) {
    throw parseError('limit parameter', search.get('limit') ?? search.get('offset'), 'Limited updates and deletes are not supported by this stand-in.');
  }
  if (method === 'POST') {
    if (body === undefined) throw badJson();
    const { rows, keys } = payloadColumns(body, info, target.name, search);
    plan.status = 201;
    if (rows.length === 0) {
      plan.kind = wantRows ? 'empty-rows' : 'empty';
      return plan;
    }
    if (keys.length === 0) {
      plan.text = returning(`insert into ${name} default values`);
      return plan;
    }
    const columns = keys.map(ident).join(', ');
    let statement = `insert into ${name} (${columns}) select ${columns} from json_populate_recordset(null::${name}, ${param(JSON.stringify(rows))}::json)`;
    const resolution = prefer.resolution;
    if (resolution === 'ignore-duplicates' || resolution === 'merge-duplicates') {
      const conflict = search.get('on_conflict')?.split(',').map((c) => c.trim()).filter(Boolean) ?? info.primaryKey;
      for (const column of conflict) {
        if (!info.columns.has(column)) throw parseError('on_conflict parameter', search.get('on_conflict'));
      }
      if (conflict.length === 0) throw new RestError(400, 'PGRST100', 'There is no primary key or on_conflict column to resolve duplicates with');
      statement += ` on conflict (${conflict.map(ident).join(', ')})`;
      statement += resolution === 'ignore-duplicates'
        ? ' do nothing'
        : ` do update set ${keys.map((k) => `${ident(k)} = excluded.${ident(k)}`).join(', ')}`;
    }
    plan.text = returning(statement);
    return plan;
  }
  if (method === 'PATCH') {
    if (body === undefined || Array.isArray(body)) throw badJson();
    const { keys } = payloadColumns(body, info, target.name, search);
    plan.status = wantRows ? 200 : 204;
    if (keys.length === 0) {
      plan.kind = wantRows ? 'empty-rows' : 'empty';
      return plan;
    }
    const set = keys.map((k) => `${ident(k)} = "pgrst_body".${ident(k)}`).join(', ');
    plan.text = returning(`update ${name} set ${set} from (select * from json_populate_record(null::${name}, ${param(JSON.stringify(body))}::json)) as "pgrst_body"${whereSql(parts.where, own, param)}`);
    return plan;
  }
  if (method === 'DELETE') {
    plan.status = wantRows ? 200 : 204;
    plan.text = returning(`delete from ${name}${whereSql(parts.where, own, param)}`);
    return plan;
  }
  throw new RestError(405, 'PGRST117', `Unsupported HTTP method: ${method}`);
}

// Runs a plan as `who` ({ role, claims }) and gives { status, body, headers }.
export async function runPlan(client, plan, who) {
  const signedIn = who.role !== 'anon';
  if (plan.kind === 'empty' || plan.kind === 'empty-rows') {
    return { status: plan.status, text: plan.kind === 'empty' ? undefined : '[]', headers: { 'Content-Range': '*/*' } };
  }
  let result;
  let total = null;
  await client.query(plan.readOnly ? 'begin read only' : 'begin');
  try {
    await client.query(`set local role ${client.escapeIdentifier(who.role)}`);
    await client.query("select set_config('request.jwt.claims', $1, true), set_config('request.method', $2, true)",
      [JSON.stringify(who.claims), plan.method]);
    result = await client.query(plan.text, plan.values);
    if (plan.countText) total = (await client.query(plan.countText, plan.countValues)).rows[0].n;
    if (plan.singular && plan.kind !== 'scalar' && plan.kind !== 'count' && result.rows[0].n !== 1) {
      const n = result.rows[0].n;
      throw new RestError(406, 'PGRST116', 'Cannot coerce the result to a single JSON object',
        `The result contains ${n} rows`);
    }
    await client.query('commit');
  } catch (error) {
    await client.query('rollback').catch(() => {});
    if (error instanceof RestError) throw error;
    throw databaseError(error, signedIn);
  }

  const preferenceApplied = [plan.prefer.return && `return=${plan.prefer.return}`, plan.prefer.resolution && `resolution=${plan.prefer.resolution}`, plan.prefer.count && `count=${plan.prefer.count}`].filter(Boolean).join(', ');
  const headers = preferenceApplied ? { 'Preference-Applied': preferenceApplied } : {};
  if (plan.kind === 'count') return { status: plan.status, text: undefined, headers: { ...headers, 'Content-Range': '*/*' } };
  const { body, n } = result.rows[0];
  if (plan.kind === 'scalar') return { status: 200, text: body, headers };
  if (plan.kind === 'object') return { status: 200, text: n ? JSON.stringify(JSON.parse(body)[0]) : 'null', headers };
  const text = plan.singular ? JSON.stringify(JSON.parse(body)[0]) : body;
  const start = plan.offset ?? 0;
  headers['Content-Range'] = plan.status === 201 ? '*/*' : `${n ? `${start}-${start + n - 1}` : '*'}/${total ?? '*'}`;
  if (plan.singular) headers['Content-Type'] = 'application/vnd.pgrst.object+json; charset=utf-8';
  return { status: plan.status ?? 200, text, headers };
}
