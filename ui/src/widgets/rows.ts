// Long tables draw only the rows in view (plus a margin), with spacers standing in for the rest,
// so a history of ten thousand entries scrolls as lightly as one of ten. Every row has one fixed
// height, which makes the window a matter of arithmetic.

export interface RowWindow {
  start: number;
  end: number;
  /** Heights of the spacers above and below the drawn rows. */
  before: number;
  after: number;
}

export function rowWindow(scrollTop: number, viewport: number, rowHeight: number, count: number, margin = 10): RowWindow {
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - margin);
  const last = Math.min(count, Math.ceil((scrollTop + Math.max(viewport, 0)) / rowHeight) + margin);
  const start = Math.min(first, count);
  const end = Math.max(start, last);
  return { start, end, before: start * rowHeight, after: (count - end) * rowHeight };
}

/** The scroll offset that brings row `index` into view, or `scrollTop` when it already is. */
export function scrollToShow(scrollTop: number, viewport: number, rowHeight: number, index: number, header = 0): number {
  const top = index * rowHeight;
  const bottom = top + rowHeight;
  if (top < scrollTop) return top;
  if (bottom > scrollTop + viewport - header) return bottom - viewport + header;
  return scrollTop;
}
