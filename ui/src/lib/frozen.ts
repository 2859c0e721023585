// The days of the histories are frozen outside the store's change of them: a write that would
// never be announced, and so never saved, throws instead of showing on the page alone.

/**
 * Freezes a value and everything it holds, leaving out what `skip` names (and what it holds).
 * A value already frozen is taken as frozen through: only this freezes days.
 */
export function freezeDeep(value: unknown, skip?: (value: object) => boolean): void {
  if (value === null || typeof value !== 'object' || Object.isFrozen(value) || skip?.(value)) return;
  Object.freeze(value);
  for (const key of Object.keys(value)) freezeDeep((value as Record<string, unknown>)[key], skip);
}
