// Small element builders shared by every screen.
const brandPath = 'M4 20l4-1 11-11-3-3L5 16l-1 4zM14 7l3 3M3 4h4M5 2v4';

export function icon(name) {
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  const path = document.createElementNS('http://www.w3.org/2000/svg', 'path');
  path.setAttribute('d', name === 'brand' ? brandPath : '');
  svg.append(path);
  return svg;
}
