// Word counting for the writing panel. Pure logic, so node can test it.

// Unicode's own White_Space set: unlike `\s` it includes the next-line control
// (U+0085) and leaves out the byte order mark.
const gaps = /\p{White_Space}+/u;

export function countWords(text) {
  return text.split(gaps).filter((piece) => piece !== '').length;
}

export function wordCountLabel(text) {
  const n = countWords(text);
  return n === 1 ? '1 word' : `${n} words`;
}
