// Runs build-setup-guide as the build does and imports what it wrote, as the
// page will: the script must come back byte for byte and the guide section
// by section, for the real sources and for text full of escaping hazards.
// Usage: node module_check.mjs TOOL SETUP schema
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [tool, setupPath, schemaPath] = process.argv.slice(2);
const folder = mkdtempSync(join(tmpdir(), 'setup-guide-'));

// The guide format read independently: "# " opens a section, other
// non-blank lines are its lines, trimmed.
function sectionsOf(text) {
  const sections = [];
  for (const raw of text.replace(/^\uFEFF/, '').split('\n')) {
    const line = raw.replace(/^[ \t\r]+|[ \t\r]+$/g, '');
    if (!line) continue;
    if (raw.startsWith('# ')) sections.push({ title: raw.slice(2).replace(/^[ \t\r]+|[ \t\r]+$/g, ''), lines: [] });
    else sections.at(-1).lines.push(line);
  }
  return sections;
}

async function generate(name, guide, schema) {
  const [guideFile, schemaFile, out] = ['SETUP', 'schema', 'setup-guide.mjs'].map((f) => join(folder, `${name}-${f}`));
  writeFileSync(guideFile, guide);
  writeFileSync(schemaFile, schema);
  execFileSync(tool, [guideFile, schemaFile, out]);
  const text = readFileSync(out, 'utf8');
  assert.doesNotMatch(text, /</, 'no "<" can end or comment out an inlined script');
  assert.doesNotMatch(text, /[\u2028\u2029]/);
  return import(pathToFileURL(out));
}

try {
  const guide = readFileSync(setupPath, 'utf8');
  const schema = readFileSync(schemaPath, 'utf8');
  const real = await generate('real', guide, schema);
  assert.deepEqual(Object.keys(real).sort(), ['schemaSql', 'setupSections']);
  assert.equal(real.schemaSql, schema);
  assert.deepEqual(real.setupSections, sectionsOf(guide));
  assert.equal(real.setupSections.length, 14);
  assert.equal(real.setupSections[1].title, '2. Copy schema.sql and create the publishing table');

  const hazards = 'quote " apostrophe \' backslash \\ tab\t</script><!-- `${x}` {{ .Token }} \u2028\u2029 café → 🎨 \u0000\u007f';
  const tricky = await generate('tricky', `# Title ${hazards}\r\nLine ${hazards}\r\n**bold** end\n`, `-- ${hazards}\r\nselect '\\n';\n`);
  assert.equal(tricky.schemaSql, `-- ${hazards}\r\nselect '\\n';\n`);
  assert.deepEqual(tricky.setupSections, [{ title: `Title ${hazards}`, lines: [`Line ${hazards}`, '**bold** end'] }]);

  assert.throws(() => execFileSync(tool, [join(folder, 'missing'), schemaPath, join(folder, 'x.js')], { stdio: 'pipe' }), /cannot read/);
  console.log('setup guide module: ok');
} finally {
  rmSync(folder, { recursive: true, force: true });
}
