// Where a floating menu opens: under its button at the button's left edge, or at the pointer,
// kept inside the window by the limits each page gives.

export interface MenuPlace {
  left: number;
  top: number;
}

/** Under a button: its left edge, `gap` px below it, no further right than `maxLeft`. */
export function underButton(button: { left: number; bottom: number }, maxLeft: number, gap = 4): MenuPlace {
  return { left: Math.max(0, Math.min(button.left, maxLeft)), top: button.bottom + gap };
}

/** At the pointer, no further right than `maxLeft` and no lower than `maxTop`. */
export function atPointer(x: number, y: number, maxLeft: number, maxTop: number): MenuPlace {
  return { left: Math.max(0, Math.min(x, maxLeft)), top: Math.max(0, Math.min(y, maxTop)) };
}
