// The text editor's view (CodeMirror) is loaded on first use, so that start-up does not pay for
// it; once the application has started and is idle it is loaded ahead, so that a page showing an
// editor draws it in the same frame instead of waiting for the code to arrive.
import type * as TextView from './text-view';

export type TextViewModule = typeof TextView;

let loading: Promise<TextViewModule> | undefined;
let loaded: TextViewModule | undefined;

/** The view's module, loaded once; a failed load is tried again on the next call. */
export function loadTextView(): Promise<TextViewModule> {
  loading ??= import('./text-view').then(
    (module) => (loaded = module),
    (error: unknown) => {
      loading = undefined;
      throw error;
    },
  );
  return loading;
}

/** The view's module when it has already loaded, so that the editor can be made at once. */
export function loadedTextView(): TextViewModule | undefined {
  return loaded;
}

/** How long to wait for an idle moment before loading anyway (web views without idle callbacks). */
export const PRELOAD_FALLBACK_MS = 1000;

/** Loads the view's module when the page is next idle; failures wait for the first real use. */
export function preloadTextView(
  whenIdle: (work: () => void) => void = (work) =>
    typeof requestIdleCallback === 'function'
      ? requestIdleCallback(work, { timeout: PRELOAD_FALLBACK_MS })
      : setTimeout(work, PRELOAD_FALLBACK_MS),
): void {
  whenIdle(() => void loadTextView().catch(() => undefined));
}
