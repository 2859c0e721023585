// The standard's facts as the engine's `spec` answer gives them: which message types there are,
// the label each is shown by, which are statements and which of those book balances, which way
// a debit or credit moves its account, which tags a message carries more than
// once, and a component's key by what it means. Pages read these here rather than keeping lists
// of their own, so a type or key changed in the engine cannot be missed in one page.
import type { ComponentRole, Direction, MessageTypeSpec, Spec, StructureEntry, TagSpec } from './types';

/** The part of the `spec` answer these rules read; undefined before it has arrived. */
export type TypeTable = Pick<Spec, 'messageTypes'> | undefined;

export function typeSpec(spec: TypeTable, mt: string): MessageTypeSpec | undefined {
  return spec?.messageTypes.find((entry) => entry.mt === mt);
}

/** Every message type, in the engine's order. */
export function messageTypes(spec: TypeTable): string[] {
  return (spec?.messageTypes ?? []).map((entry) => entry.mt);
}

/** What a type is shown by; the type itself for one the engine does not know (or before the answer). */
export function typeLabel(spec: TypeTable, mt: string): string {
  return typeSpec(spec, mt)?.label ?? mt;
}

/** Every type with its label, in the engine's order: a choice list's options. */
export function typeOptions(spec: TypeTable, types: readonly string[] = messageTypes(spec)): { value: string; label: string }[] {
  return types.map((mt) => ({ value: mt, label: typeLabel(spec, mt) }));
}

/** The single debits and credits (no statements), in the engine's order. */
export function confirmationTypes(spec: TypeTable): string[] {
  return (spec?.messageTypes ?? []).filter((entry) => entry.direction !== null).map((entry) => entry.mt);
}

/**
 * The way each confirmation type moves its account, for rules that go over many entries (a
 * statement's list of them) and look each one up.
 */
export function directions(spec: TypeTable): ReadonlyMap<string, Direction> {
  const map = new Map<string, Direction>();
  for (const entry of spec?.messageTypes ?? []) if (entry.direction !== null) map.set(entry.mt, entry.direction);
  return map;
}

export function isDebitType(spec: TypeTable, mt: string): boolean {
  return typeSpec(spec, mt)?.direction === 'debit';
}

export function isStatementType(spec: TypeTable, mt: string): boolean {
  return typeSpec(spec, mt)?.statement === true;
}

/** A statement whose balances follow from the day's entries (not one only reporting them). */
export function booksBalances(spec: TypeTable, mt: string): boolean {
  return typeSpec(spec, mt)?.booksBalances === true;
}

/**
 * The statement types in the order the quick statement offers them: the ones sent during the
 * day, which book nothing, before the day's closing statements, each group in the engine's order.
 */
export function statementTypes(spec: TypeTable): string[] {
  const statements = (spec?.messageTypes ?? []).filter((entry) => entry.statement);
  return [...statements.filter((entry) => !entry.booksBalances), ...statements.filter((entry) => entry.booksBalances)].map((entry) => entry.mt);
}

/** The structure position a tag may stand in; none when the structure has no place for it. */
export function positionOf(structure: readonly StructureEntry[], tag: string): StructureEntry | undefined {
  return structure.find((position) => position.options.includes(tag));
}

/**
 * How many fields of the tag a message of this structure may carry as separate tags of its
 * draft (a floor limit twice, forward balances up to their maximum); 0 without a place for it.
 */
export function maxOccurrences(structure: readonly StructureEntry[], tag: string): number {
  return positionOf(structure, tag)?.max ?? 0;
}

/**
 * A search for a component's pattern, its own anchors deciding; an unreadable pattern finds. The
 * patterns are the engine's, read here as JavaScript expressions (the shell's interface-copies
 * test holds the two readings together).
 */
export function patternFinds(pattern: string, text: string): boolean {
  if (!pattern) return true;
  try {
    return new RegExp(pattern).test(text);
  } catch {
    return true;
  }
}

/** The key of the tag's first component of that role; undefined when it has none. */
export function componentKey(schema: Pick<TagSpec, 'components'> | undefined, role: ComponentRole): string | undefined {
  return schema?.components.find((component) => component.role === role)?.key;
}
