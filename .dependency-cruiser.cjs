// The page's modules import one way, down the layers below; an import up a layer
// or any circle fails the lint layer, naming both files. The order is written
// down in studio/src/main.js as well.
const layers = ['document', 'shell', 'desk', 'story', 'writing', 'motion', 'online', 'starters', 'hub'];
const src = '^studio/src/';

const upward = layers.map((layer, i) => ({
  name: `layer-${layer}`,
  comment: `${layer}/ may import only from ${layers.slice(0, i + 1).join(', ')}; register a hook instead of reaching up`,
  severity: 'error',
  from: { path: `${src}${layer}/` },
  to: { path: `${src}(?!(${layers.slice(0, i + 1).join('|')})/)` },
}));

module.exports = {
  forbidden: [
    {
      name: 'no-circular',
      comment: 'modules import each other in a circle; move the shared piece down or register a hook',
      severity: 'error',
      from: { path: src },
      to: { circular: true },
    },
    {
      name: 'no-unresolvable',
      comment: 'an import names a file that does not exist',
      severity: 'error',
      from: { path: src },
      to: { couldNotResolve: true },
    },
    ...upward,
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^studio/media/' },
    moduleSystems: ['es6'],
  },
};
