// Long lists drawn in steps as they are scrolled to: a marker after the last item drawn asks for
// the next step once it comes within DRAW_AHEAD_PX of its scrolling box's view, so that the
// items are there before they are reached. Every element drawn costs each update of the list,
// in the real window above all.

export const DRAW_AHEAD_PX = 400;

/** The items to draw: all of them, or the first `drawn` (the same list when that is all). */
export function drawnPart<T>(items: readonly T[], drawn: number): readonly T[] {
  return items.length > drawn ? items.slice(0, drawn) : items;
}

/**
 * Action for the marker after a list's drawn part: calls `more` each time the marker comes near
 * its scrolling box's view. `count`, the items drawn, changes with each step: the marker is then
 * observed afresh, which reports it again when it is still near the view. The margin counts
 * around the scrolling box itself: around the window it would never reach a marker that the box
 * clips.
 */
export function nearView(node: HTMLElement, params: { count: number; more: () => void }) {
  let more = params.more;
  const observer = new IntersectionObserver(
    (entries) => {
      if (entries.some((entry) => entry.isIntersecting)) more();
    },
    { root: scrollingBox(node), rootMargin: `${DRAW_AHEAD_PX}px 0px` },
  );
  observer.observe(node);
  return {
    update(next: { count: number; more: () => void }) {
      more = next.more;
      observer.unobserve(node);
      observer.observe(node);
    },
    destroy() {
      observer.disconnect();
    },
  };
}

function scrollingBox(node: HTMLElement): HTMLElement | null {
  for (let at = node.parentElement; at; at = at.parentElement) {
    const { overflowY } = getComputedStyle(at);
    if (overflowY === 'auto' || overflowY === 'scroll') return at;
  }
  return null;
}
