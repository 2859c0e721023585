// How a rendered FIN text is drawn: each CR LF as a line break, in blocks of a few dozen lines.
// A change of one value then lays out again only the block that holds it, not a statement of
// thousands of lines (which wraps anywhere, so laying it out is not cheap).
import { displayFin } from '../lib/format';

export const FIN_BLOCK_LINES = 40;

/** The text as shown, cut after every `lines`-th line break; the blocks join to the whole. */
export function finBlocks(fin: string, lines = FIN_BLOCK_LINES): string[] {
  const text = displayFin(fin);
  const blocks: string[] = [];
  let start = 0;
  let count = 0;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) {
    if (++count < lines) continue;
    blocks.push(text.slice(start, at + 1));
    start = at + 1;
    count = 0;
  }
  if (start < text.length || blocks.length === 0) blocks.push(text.slice(start));
  return blocks;
}
