// Page modules that need a document are swapped, for the module under test, for
// small stand-ins exporting the same names, so node can import pure logic that
// sits beside drawing code.
import { register } from 'node:module';

/**
 * From now on, an import made by a module whose URL contains `importer` and whose
 * specifier ends with a key of `table` gets that key's source text instead.
 */
export function standIns(importer, table) {
  register('data:text/javascript,' + encodeURIComponent(`
    const importer = ${JSON.stringify(importer)};
    const table = ${JSON.stringify(table)};
    export async function resolve(specifier, context, next) {
      if (context.parentURL?.includes(importer)) {
        for (const [tail, source] of Object.entries(table)) {
          if (specifier.endsWith(tail)) return { url: 'data:text/javascript,' + encodeURIComponent(source), shortCircuit: true };
        }
      }
      return next(specifier, context);
    }`));
}
