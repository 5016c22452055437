// "Export playable story": the open story written out as one page that opens
// from disk in any current browser, with a reader of its own (reading page,
// bookmarks, storyboard, reader name) and the story inside it. Nothing in the
// page asks a server: its policy forbids every request.
import { toast } from '../shell/notices.js';
import { download } from '../shell/download.js';
import { exportFileName } from '../document/project.js';
import { cover } from '../starters/media.js';
import readerCode from '../playable/main.js?bundle';
import readerSheet from '../playable/page.css?css';

// Pictures are data URLs inside the page; nothing else may load.
const POLICY = "default-src 'none'; img-src data: blob:; style-src 'unsafe-inline'; script-src 'unsafe-inline'";

const escapeHtml = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
// Only an element's own end tag ends a style early; a script also minds a
// comment opener. Both are written as escapes that mean the same inside
// strings, and this source spells neither out, as the page carries it too.
const endTag = (tag) => new RegExp(`<(?=/${tag})`, 'gi');
const commentOpen = /<(?=!-{2})/g;
const inStyle = (text) => text.replace(endTag('style'), '\\3C ');
const inScript = (text) => text.replace(endTag('script'), '\\x3C').replace(commentOpen, '\\x3C');
// JSON read back with JSON.parse: "<" never appears outside strings, where \u003c means the same.
const safeJson = (text) => text.replace(/</g, '\\u003c');

async function contentHash(text) {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return [...new Uint8Array(digest).slice(0, 12)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

/** The file name of a story's playable page: the project file's name, ending in .html. */
export function playableFileName(title) {
  return exportFileName(title).replace(/\.ovalune$/, '.html');
}

/**
 * The whole page for a story taken as { title, data (its JSON text), sample
 * (whether a scene shows the built-in cover) }; `hash` names its reading place
 * in the reader's browser.
 */
export function playablePage({ title, data, sample }, hash) {
  return [
    '<!doctype html>',
    '<html lang="en">',
    '<head>',
    '<meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="${POLICY}">`,
    '<meta name="viewport" content="width=device-width, initial-scale=1, viewport-fit=cover">',
    '<meta name="color-scheme" content="dark">',
    `<title>${escapeHtml(title || 'Story')}</title>`,
    `<style>${inStyle(readerSheet)}</style>`,
    '</head>',
    '<body>',
    '<main id="cover" class="story-cover" hidden></main>',
    '<dialog id="modal"><div id="dialogBody" class="dialog-body"></div></dialog>',
    '<div id="toast" class="toast" role="status" aria-live="polite"></div>',
    `<script type="application/json" id="story" data-hash="${hash}">${safeJson(data)}</script>`,
    // The built-in cover picture goes in once, however many scenes show it.
    sample ? `<script type="application/json" id="samplePicture">${safeJson(JSON.stringify(cover))}</script>` : '',
    `<script type="module">${inScript(readerCode)}</script>`,
    '</body>',
    '</html>',
    '',
  ].join('\n');
}

export async function exportPlayableStory(project) {
  let page;
  const fileName = playableFileName(project.title);
  try {
    // Taken at once, so the page is the story as it was when asked for.
    const story = {
      title: project.title,
      data: JSON.stringify(project),
      sample: project.scenes.some((s) => s.bg === 'sample'),
    };
    page = new Blob([playablePage(story, await contentHash(story.data))], { type: 'text/html' });
  } catch {
    toast('The playable story could not be made.');
    return;
  }
  download(page, fileName);
}
