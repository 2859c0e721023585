// Figures (amounts, balances) are never cut: a table's figure column grows to its widest figure.
// Tables draw only the rows in view, so the width comes from the figures' texts, all of them,
// not from what happens to be drawn; it is worked out from the digits alone, since a history's
// table holds tens of thousands of figures.

/**
 * How many characters a figure takes as `displayAmount` shows it with two decimals: a sign, the
 * whole digits with a comma every three, the point and two decimals; whole digits that are all
 * nines gain one where rounding carries. The sign counts even where the figure rounds to zero (so
 * one character more than shown there); a text that is no decimal counts as it stands.
 */
export function figureLength(amount: unknown): number {
  const text = amount === null || amount === undefined || amount === '' ? '0' : String(amount).trim();
  const match = /^([+-]?)0*(\d*)(?:\.(\d*))?$/.exec(text);
  if (!match || text === '' || text === '-' || text === '+') return text.length;
  const whole = match[2];
  const carries = /^9+$/.test(whole) && /^99[5-9]/.test(match[3] ?? '');
  const digits = Math.max(1, whole.length) + (carries ? 1 : 0);
  return (match[1] === '-' ? 1 : 0) + digits + Math.floor((digits - 1) / 3) + 3;
}

/** A cell's padding and borders beside its text, with a pixel to spare. */
export const CELL_EXTRA_PX = 18;

/**
 * A column's width: `least` pixels, or what `chars` characters of the table's digits take with
 * the cell's padding when that is more (for figures, and for texts that must show whole). Lengths only: engines treat a percentage inside
 * `max()` as no width at all in a fixed-layout table.
 */
export function columnWidth(least: number, chars: number): string {
  return chars === 0 ? `${least}px` : `max(${least}px, calc(${chars}ch + ${CELL_EXTRA_PX}px))`;
}

/** The longest of the figures, in characters (0 for none). */
export function widestFigure(amounts: Iterable<unknown>): number {
  let widest = 0;
  for (const amount of amounts) widest = Math.max(widest, figureLength(amount));
  return widest;
}
