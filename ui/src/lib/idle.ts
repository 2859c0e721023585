// When the interface's own work runs beside the user's: after a paint, in a task of its own, or
// in the page's idle moments (work done ahead, so that a page shown for the first time finds
// what it would otherwise wait for).

/** Resolves once the frame after the current one has been painted (at once where nothing paints). */
export function afterPaint(): Promise<void> {
  if (typeof requestAnimationFrame !== 'function') return Promise.resolve();
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

/**
 * Resolves in a task of its own, so that keys and paints waiting meanwhile go first. A message to
 * itself, not a timer: a chain of zero timers is held back four milliseconds a link after the
 * first few.
 */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof MessageChannel !== 'function') {
      setTimeout(resolve, 0);
      return;
    }
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** Runs `next` at the page's next idle moment. */
export type Idle = (next: () => void) => void;

// Web views without idle callbacks (WebKitGTK) run one piece after each frame: a chain of tasks
// that never pauses would hold back the painting of whatever the user does meanwhile.
export const whenIdle: Idle = (next) => {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(() => next());
  else void afterPaint().then(next);
};

/** Resolves at the page's next idle moment. */
export function idleMoment(idle: Idle = whenIdle): Promise<void> {
  return new Promise((resolve) => idle(resolve));
}
