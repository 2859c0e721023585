import { describe, expect, it } from 'vitest';
import { loadedTextView, loadTextView, preloadTextView } from './text-view-load';

describe('loading the text view ahead', () => {
  it('waits for an idle moment, then has the view ready for an editor made at once', async () => {
    const idle: Array<() => void> = [];
    preloadTextView((work) => idle.push(work));
    expect(idle).toHaveLength(1);
    expect(loadedTextView()).toBeUndefined();
    idle[0]();
    const module = await loadTextView();
    expect(loadedTextView()).toBe(module);
    expect(module.createTextView).toBeTypeOf('function');
    // Loaded once: every later editor gets the same module.
    expect(await loadTextView()).toBe(module);
  });
});
