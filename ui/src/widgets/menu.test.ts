import { describe, expect, it } from 'vitest';
import { atPointer, underButton } from './menu';

describe('menu places', () => {
  it.each([
    ['under the button, 4 px below', { left: 100, bottom: 40 }, 1000, { left: 100, top: 44 }],
    ['kept left of the limit', { left: 1200, bottom: 40 }, 1100, { left: 1100, top: 44 }],
  ])('%s', (_name, button, maxLeft, want) => {
    expect(underButton(button, maxLeft)).toEqual(want);
  });

  it('keeps a pointer menu inside its limits', () => {
    expect(atPointer(50, 60, 900, 500)).toEqual({ left: 50, top: 60 });
    expect(atPointer(1000, 700, 900, 500)).toEqual({ left: 900, top: 500 });
  });
});
