// The REST layer's URL grammar turned into SQL: select lists, filters (also
// nested or/and trees), order, limit and offset, parsed into parts and built
// back with every identifier quoted and every value bound as a parameter.
// Nothing of the request's text is ever spliced into the statement.

export class RestError extends Error {
  constructor(status, code, message, details = null, hint = null) {
    super(message);
    this.status = status;
    this.body = { code, details, hint, message };
  }
}

export const parseError = (what, text, details = null) =>
  new RestError(400, 'PGRST100', `"failed to parse ${what} (${text})"`, details);

export const ident = (name) => {
  if (name.includes('\0')) throw parseError('identifier', name);
  return `"${name.replaceAll('"', '""')}"`;
};

// Collects bound values; param(v) gives the placeholder of v.
export function params() {
  const values = [];
  return { values, param: (value) => (values.push(value), `$${values.length}`) };
}

// Casts a select item may ask for, mapped to the type names written into SQL.
const casts = new Map(Object.entries({
  text: 'text', varchar: 'varchar', uuid: 'uuid', json: 'json', jsonb: 'jsonb',
  int: 'integer', int2: 'smallint', int4: 'integer', int8: 'bigint', integer: 'integer', smallint: 'smallint', bigint: 'bigint',
  numeric: 'numeric', real: 'real', float4: 'real', float: 'double precision', float8: 'double precision', 'double precision': 'double precision',
  bool: 'boolean', boolean: 'boolean', date: 'date', timestamp: 'timestamp', timestamptz: 'timestamptz',
}));

// Splits text at commas outside parentheses and double quotes.
export function splitTop(text) {
  const parts = [];
  let depth = 0;
  let quoted = false;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '\\') i++;
      else if (c === '"') quoted = false;
    } else if (c === '"') quoted = true;
    else if (c === '(') depth++;
    else if (c === ')') depth--;
    else if (c === ',' && depth === 0) {
      parts.push(text.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(text.slice(start));
  return parts;
}

const unquote = (value) =>
  value.length >= 2 && value.startsWith('"') && value.endsWith('"') ? value.slice(1, -1).replace(/\\(.)/g, '$1') : value;

// A column with an optional JSON path: name, name->key, name->a->>b.
export function parseField(text) {
  const pieces = text.trim().split(/(->>|->)/);
  const column = pieces[0].trim();
  if (!column || /[(),:]/.test(column)) throw parseError('field', text);
  const path = [];
  for (let i = 1; i < pieces.length; i += 2) {
    const key = pieces[i + 1]?.trim();
    if (!key) throw parseError('field', text);
    path.push({ arrow: pieces[i], key });
  }
  if (column === '*' && path.length) throw parseError('field', text);
  return { column, path };
}

export function fieldSql(field, qualifier, param) {
  if (field.column === '*') return `${qualifier}.*`;
  let sql = `${qualifier}.${ident(field.column)}`;
  for (const { arrow, key } of field.path) {
    sql += /^-?\d+$/.test(key) ? `${arrow}${param(Number(key))}::integer` : `${arrow}${param(key)}::text`;
  }
  return path(field) ? `(${sql})` : sql;
}

const path = (field) => field.path.length > 0;

// select=alias:col->key::cast,... ; '*' by default.
export function parseSelect(text = '*') {
  const items = splitTop(text).map((raw) => raw.trim()).filter((raw) => raw !== '');
  if (items.length === 0) return [{ field: { column: '*', path: [] } }];
  return items.map((raw) => {
    if (/[()]/.test(raw) || raw.startsWith('...')) {
      throw parseError('select parameter', text, 'Embedding related resources is not supported by this stand-in.');
    }
    let rest = raw;
    let alias = null;
    const named = /^([^:]+):(?!:)(.*)$/s.exec(rest);
    if (named) [alias, rest] = [named[1].trim(), named[2]];
    let cast = null;
    const castMatch = /^(.*?)::([a-z0-9_ ]+)$/is.exec(rest);
    if (castMatch) {
      cast = casts.get(castMatch[2].trim().toLowerCase());
      if (!cast) throw parseError('select parameter', text, `unknown cast ${castMatch[2]}`);
      rest = castMatch[1];
    }
    const field = parseField(rest);
    if (field.column === '*' && (alias || cast)) throw parseError('select parameter', text);
    return { field, alias, cast };
  });
}

export function selectSql(items, qualifier, param) {
  return items
    .map(({ field, alias, cast }) => {
      let sql = fieldSql(field, qualifier, param);
      if (cast) sql = `(${sql})::${cast}`;
      const name = alias ?? (path(field) ? field.path.at(-1).key : cast ? field.column : null);
      return name === null ? sql : `${sql} as ${ident(name)}`;
    })
    .join(', ');
}

const comparisons = { eq: '=', neq: '<>', gt: '>', gte: '>=', lt: '<', lte: '<=', like: 'like', ilike: 'ilike', match: '~', imatch: '~*' };
const isValues = { null: 'null', not_null: 'not null', true: 'true', false: 'false', unknown: 'unknown' };

// "[not.]op.value" for one field.
export function parseCondition(field, text) {
  let rest = text;
  let negate = false;
  if (rest.startsWith('not.')) [negate, rest] = [true, rest.slice(4)];
  const dot = rest.indexOf('.');
  if (dot < 0) throw parseError('filter', text);
  const op = rest.slice(0, dot);
  const value = rest.slice(dot + 1);
  if (op in comparisons || op === 'isdistinct') {
    const bound = op === 'like' || op === 'ilike' ? unquote(value).replaceAll('*', '%') : unquote(value);
    return { kind: 'compare', field, op, value: bound, negate };
  }
  if (op === 'in') {
    if (!value.startsWith('(') || !value.endsWith(')')) throw parseError('filter', text);
    const inner = value.slice(1, -1);
    const list = inner.trim() === '' ? [] : splitTop(inner).map((item) => unquote(item.trim()));
    return { kind: 'in', field, list, negate };
  }
  if (op === 'is') {
    const keyword = isValues[value.toLowerCase()];
    if (!keyword) throw parseError('filter', text);
    return { kind: 'is', field, keyword, negate };
  }
  throw parseError('filter', text, `unknown operator ${op}`);
}

// or=(a.eq.1,and(b.gt.2,c.is.null)) and its nested forms.
export function parseLogic(operator, text, negate = false) {
  if (!text.startsWith('(') || !text.endsWith(')')) throw parseError('logic tree', text);
  const children = splitTop(text.slice(1, -1)).map((raw) => {
    const item = raw.trim();
    const nested = /^(not\.)?(and|or)(\(.*\))$/s.exec(item);
    if (nested) return parseLogic(nested[2], nested[3], Boolean(nested[1]));
    const dot = item.indexOf('.');
    if (dot < 1) throw parseError('logic tree', text);
    return parseCondition(parseField(item.slice(0, dot)), item.slice(dot + 1));
  });
  return { kind: 'logic', operator, children, negate };
}

export function conditionSql(node, qualifier, param) {
  let sql;
  if (node.kind === 'logic') {
    if (node.children.length === 0) sql = node.operator === 'and' ? 'true' : 'false';
    else sql = node.children.map((child) => conditionSql(child, qualifier, param)).join(` ${node.operator} `);
    sql = `(${sql})`;
  } else {
    const left = fieldSql(node.field, qualifier, param);
    const jsonText = node.field.path.at(-1)?.arrow === '->';
    // A value compared with a jsonb path is read as JSON, as the REST layer does.
    const bind = (value) => (jsonText ? `${param(value)}::jsonb` : param(value));
    if (node.kind === 'compare') {
      sql = node.op === 'isdistinct'
        ? `${left} is distinct from ${bind(node.value)}`
        : `${left} ${comparisons[node.op]} ${['like', 'ilike', 'match', 'imatch'].includes(node.op) ? `${param(node.value)}::text` : bind(node.value)}`;
    } else if (node.kind === 'in') {
      sql = node.list.length === 0 ? 'false' : `${left} = any(${param(node.list)})`;
    } else {
      sql = `${left} is ${node.keyword}`;
    }
  }
  return node.negate ? `not ${sql}` : sql;
}

export function parseOrder(text) {
  return splitTop(text).map((raw) => {
    const parts = raw.trim().split('.');
    const field = parseField(parts[0]);
    let direction = null;
    let nulls = null;
    for (const word of parts.slice(1)) {
      if ((word === 'asc' || word === 'desc') && !direction && !nulls) direction = word;
      else if ((word === 'nullsfirst' || word === 'nullslast') && !nulls) nulls = word;
      else throw parseError('order', text);
    }
    if (field.column === '*') throw parseError('order', text);
    return { field, direction, nulls };
  });
}

export function orderSql(terms, qualifier, param) {
  return terms
    .map(({ field, direction, nulls }) =>
      [fieldSql(field, qualifier, param), direction, nulls && (nulls === 'nullsfirst' ? 'nulls first' : 'nulls last')]
        .filter(Boolean)
        .join(' '))
    .join(', ');
}

export function parseCount(name, text) {
  if (!/^\d+$/.test(text)) throw parseError(`${name} parameter`, text);
  return Number(text);
}

// Query parameters that are not filters.
const reserved = new Set(['select', 'order', 'limit', 'offset', 'on_conflict', 'columns']);

// The read parts of a query string: select, filters, order, limit, offset.
// `skip` names parameters taken by the caller (a function's arguments).
export function parseQuery(search, skip = new Set()) {
  const parts = { select: parseSelect(search.get('select') ?? '*'), where: [], order: [], limit: null, offset: null };
  for (const [key, value] of search) {
    if (skip.has(key)) continue;
    if (key === 'order') parts.order = parseOrder(value);
    else if (key === 'limit') parts.limit = parseCount('limit', value);
    else if (key === 'offset') parts.offset = parseCount('offset', value);
    else if (reserved.has(key)) continue;
    else {
      const logic = /^(not\.)?(and|or)$/.exec(key);
      if (logic) parts.where.push(parseLogic(logic[2], value, Boolean(logic[1])));
      else if (key.includes('.')) throw parseError('filter', key, 'Filters on embedded resources are not supported by this stand-in.');
      else parts.where.push(parseCondition(parseField(key), value));
    }
  }
  return parts;
}

export function whereSql(where, qualifier, param) {
  return where.length ? ` where ${where.map((node) => conditionSql(node, qualifier, param)).join(' and ')}` : '';
}

export function pageSql(parts, param) {
  let sql = '';
  if (parts.limit !== null) sql += ` limit ${param(parts.limit)}`;
  if (parts.offset !== null) sql += ` offset ${param(parts.offset)}`;
  return sql;
}

// Prefer: return=..., resolution=..., count=... as a plain object.
export function parsePrefer(header = '') {
  const prefer = {};
  for (const token of header.split(',')) {
    const [name, value] = token.trim().split('=');
    if (name && value) prefer[name.trim()] = value.trim();
  }
  return prefer;
}
