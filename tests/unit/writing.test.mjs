// Word counts of the writing panel, over a scene's whole script.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { countWords, wordCountLabel } from '../../studio/src/writing/words.js';

test('the count label is singular for one word only', () => {
  for (const [text, label] of [
    ['', '0 words'],
    ['   \n\t ', '0 words'],
    ['Hello', '1 word'],
    ['  Hello  ', '1 word'],
    ['Two words\nTwo more', '4 words'],
  ]) assert.equal(wordCountLabel(text), label, JSON.stringify(text));
});

test('every kind of Unicode white space separates words, and nothing else does', () => {
  for (const [text, n] of [
    ['one\u00a0two', 2], // no-break space
    ['one\u3000two', 2], // ideographic space
    ['one\u2009two\u202fthree', 3], // thin and narrow no-break spaces
    ['one\u0085two', 2], // next line
    ['one\u2028two\u2029three', 3], // line and paragraph separators
    ['\u2003lead and trail\u2003', 3],
    ['don’t-stop', 1],
    ['zero\u200bwidth', 1], // a zero-width space is not white space
    ['🚂 choo', 2],
  ]) assert.equal(countWords(text), n, JSON.stringify(text));
});
