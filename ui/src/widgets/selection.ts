// The row-selection rule every table shares: a plain press selects one row and makes it the
// anchor, Shift extends from the anchor to the pressed row (the anchor stays), Ctrl toggles one
// row and makes it the anchor. Selections are lists of keys in the order they were chosen, so
// "the row pressed last" is the last key.

export interface RowSelection<K> {
  keys: K[];
  /** Table position of the row last pressed without Shift. */
  anchor: number | undefined;
}

export interface PressKeys {
  shift: boolean;
  toggle: boolean;
}

export function emptySelection<K>(): RowSelection<K> {
  return { keys: [], anchor: undefined };
}

/**
 * The selection after pressing the row at `index` of `order` (the table's keys in table order).
 * A Shift range lists its rows in table order, so its last key is its bottom row.
 */
export function pressRow<K>(selection: RowSelection<K>, order: readonly K[], index: number, press: PressKeys): RowSelection<K> {
  const key = order[index];
  if (key === undefined) return selection;
  if (press.shift && selection.anchor !== undefined && selection.anchor < order.length) {
    const from = Math.min(selection.anchor, index);
    const to = Math.max(selection.anchor, index);
    return { keys: order.slice(from, to + 1), anchor: selection.anchor };
  }
  if (press.toggle) {
    const keys = selection.keys.includes(key) ? selection.keys.filter((k) => k !== key) : [...selection.keys, key];
    return { keys, anchor: index };
  }
  return { keys: [key], anchor: index };
}

/** A selection that belongs to one place (a day of one history, say): any other place has none. */
export interface ScopedSelection<K> {
  place: string;
  selection: RowSelection<K>;
}

export function selectionAt<K>(scoped: ScopedSelection<K>, place: string): RowSelection<K> {
  return scoped.place === place ? scoped.selection : emptySelection<K>();
}
