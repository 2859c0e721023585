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

/**
 * The rows a window draws, in order: those of `view`, and the `kept` row with its neighbours
 * wherever they are, so that the row holding the focus survives scrolling it out of view and Tab
 * or Shift+Tab still reaches the row next to it.
 */
export function drawnRows(view: RowWindow, count: number, kept?: number): number[] {
  const rows: number[] = [];
  for (let i = view.start; i < view.end; i++) rows.push(i);
  if (kept === undefined) return rows;
  const near = [kept - 1, kept, kept + 1].filter((i) => i >= 0 && i < count && (i < view.start || i >= view.end));
  return near.length === 0 ? rows : [...rows, ...near].sort((a, b) => a - b);
}
