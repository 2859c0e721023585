// Work the interface does ahead, in the page's idle moments, so that a page shown for the first
// time finds what it would otherwise wait for.

/** Runs `next` at the page's next idle moment. */
export type Idle = (next: () => void) => void;

// Web views without idle callbacks (WebKitGTK) run one piece after each frame: a chain of tasks
// that never pauses would hold back the painting of whatever the user does meanwhile.
export const whenIdle: Idle = (next) => {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(() => next());
  else requestAnimationFrame(() => setTimeout(next, 0));
};

/** Resolves at the page's next idle moment. */
export function idleMoment(idle: Idle = whenIdle): Promise<void> {
  return new Promise((resolve) => idle(resolve));
}
