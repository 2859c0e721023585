import { describe, expect, it } from 'vitest';
import { finBlocks } from './fin-text';

describe('FIN text in blocks', () => {
  it.each([
    ['empty', '', 2, ['']],
    ['fewer lines than a block', 'a\r\nb', 2, ['a\nb']],
    ['exactly one block, ending on a break', 'a\r\nb\r\n', 2, ['a\nb\n']],
    ['several blocks and a rest', 'a\r\nb\r\nc\r\nd\r\ne', 2, ['a\nb\n', 'c\nd\n', 'e']],
    ['lone LF counts as a line', 'a\nb\r\nc', 2, ['a\nb\n', 'c']],
  ])('%s', (_, fin, lines, blocks) => {
    expect(finBlocks(fin, lines)).toEqual(blocks);
  });
});
