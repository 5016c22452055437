// Bundles the studio's scripts into one file, and its style sheet with the
// sheets it imports into one sheet, for the page assembler. Media imported by
// the scripts become data URLs, so the page makes no request of its own.
// Usage: node tools/bundle-page.mjs SCRIPT STYLE SCRIPT_OUT STYLE_OUT
// The built-in online connection and the developer flag come from the
// environment the build sets; an empty connection means "not configured".
import { build } from 'esbuild';

const setting = (name, fallback = '') => JSON.stringify(process.env[name] ?? fallback);
const define = {
  OVALUNE_SERVICE_URL: setting('OVALUNE_SERVICE_URL'),
  OVALUNE_SERVICE_KEY: setting('OVALUNE_SERVICE_KEY'),
  OVALUNE_SERVICE_CALLBACK: setting('OVALUNE_SERVICE_CALLBACK'),
  OVALUNE_DEVELOPER_BUILD: process.env.OVALUNE_DEVELOPER_BUILD === 'OFF' ? 'false' : 'true',
};

const loader = { '.jpg': 'dataurl', '.png': 'dataurl', '.webp': 'dataurl', '.mp3': 'dataurl', '.txt': 'text', '.sql': 'text' };

// `import code from './x.js?bundle'` gives the text of x.js bundled on its own
// (an ES module with its imports inlined): code the page carries as a string
// and runs only when it is needed, or writes into a file of its own.
// `?worker` gives the same as a classic script, for a worker started from a
// Blob URL (a page opened from disk cannot start a module worker that way).
const separateBundles = {
  name: 'separate-bundles',
  setup(build) {
    build.onResolve({ filter: /\?(bundle|worker)$/ }, (args) => ({
      path: new URL(args.path.replace(/\?(bundle|worker)$/, ''), `file://${args.resolveDir}/`).pathname,
      namespace: 'separate-bundle',
      pluginData: { format: args.path.endsWith('?worker') ? 'iife' : 'esm' },
    }));
    build.onLoad({ filter: /.*/, namespace: 'separate-bundle' }, async (args) => {
      const result = await build.esbuild.build({
        entryPoints: [args.path],
        bundle: true,
        write: false,
        format: args.pluginData.format,
        charset: 'utf8',
        target: 'es2022',
        minify: true,
        logLevel: 'warning',
        define,
        loader,
        metafile: true,
      });
      return {
        contents: result.outputFiles[0].text,
        loader: 'text',
        // A change in any file of the separate bundle rebuilds the page.
        watchFiles: Object.keys(result.metafile.inputs),
      };
    });
  },
};

// `import sheet from './x.css?css'` gives the text of x.css with its imports
// inlined and minified, for a page the studio writes out.
const separateSheets = {
  name: 'separate-sheets',
  setup(build) {
    build.onResolve({ filter: /\?css$/ }, (args) => ({
      path: new URL(args.path.replace(/\?css$/, ''), `file://${args.resolveDir}/`).pathname,
      namespace: 'separate-sheet',
    }));
    build.onLoad({ filter: /.*/, namespace: 'separate-sheet' }, async (args) => {
      const result = await build.esbuild.build({
        entryPoints: [args.path], bundle: true, write: false, minify: true, charset: 'utf8', logLevel: 'warning', metafile: true,
      });
      return { contents: result.outputFiles[0].text, loader: 'text', watchFiles: Object.keys(result.metafile.inputs) };
    });
  },
};

const [script, style, scriptOut, styleOut] = process.argv.slice(2);
if (!styleOut) {
  console.error('usage: node tools/bundle-page.mjs SCRIPT STYLE SCRIPT_OUT STYLE_OUT');
  process.exit(2);
}
try {
  await build({ entryPoints: [style], outfile: styleOut, bundle: true, charset: 'utf8', logLevel: 'warning' });
  await build({
    entryPoints: [script],
    outfile: scriptOut,
    bundle: true,
    format: 'esm',
    charset: 'utf8',
    target: 'es2022',
    logLevel: 'warning',
    define,
    // The setup guide's data is generated into the build folder.
    alias: process.env.OVALUNE_SETUP_GUIDE ? { 'setup-guide-data': process.env.OVALUNE_SETUP_GUIDE } : {},
    loader,
    plugins: [separateBundles, separateSheets],
  });
} catch {
  // esbuild has already printed its diagnostics.
  process.exit(1);
}
