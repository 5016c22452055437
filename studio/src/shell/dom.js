// The small element builders every screen is made from.
import { glyphs } from './glyphs.js';

const svgNS = 'http://www.w3.org/2000/svg';

export const $ = (id) => document.getElementById(id);

export function el(tag, cls = '', value = '') {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (value !== '') node.textContent = value;
  return node;
}

// An icon-sized SVG of one path on the 24 × 24 grid.
export function svgPath(d) {
  const svg = document.createElementNS(svgNS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  const path = document.createElementNS(svgNS, 'path');
  path.setAttribute('d', d);
  svg.append(path);
  return svg;
}

export const icon = (name) => svgPath(glyphs[name] ?? '');

export function btn(label, fn, cls = '', glyph) {
  const button = el('button', cls, label);
  button.type = 'button';
  if (glyph) button.prepend(icon(glyph));
  button.addEventListener('click', fn);
  return button;
}

export function iconBtn(label, fn, glyph) {
  const button = btn('', fn, 'icon', glyph);
  button.title = label;
  button.setAttribute('aria-label', label);
  return button;
}

export function pic(url, cls = '') {
  const img = el('img', cls);
  // Decoded beside the page, so a screen of pictures does not hold its paint.
  img.decoding = 'async';
  img.src = url;
  img.alt = '';
  return img;
}

export function field(label, value = '', type = 'text') {
  const wrap = el('label', 'hub-field', label);
  const input = el('input');
  input.type = type;
  input.value = value;
  wrap.append(input);
  return { wrap, input };
}

// A glyph button's words changed, its glyph kept.
export function relabel(button, text) {
  for (const node of [...button.childNodes]) if (node.nodeType === Node.TEXT_NODE) node.remove();
  button.append(text);
}

export const pad = (n) => String(n).padStart(2, '0');

export function heading(parent, title, description = '') {
  const block = el('div', 'hub-heading');
  block.append(el('h1', '', title));
  if (description) block.append(el('p', 'muted', description));
  parent.append(block);
  return block;
}

export function labelLine(text, glyph) {
  const line = el('span', 'media-label', text);
  line.prepend(icon(glyph));
  return line;
}
