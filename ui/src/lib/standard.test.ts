import { describe, expect, it } from 'vitest';
import { engineDriverPath, runEngine } from './engine.testkit.mjs';
import { TEST_MINOR_UNITS, TEST_SPEC, TEST_TAGS, TEST_TYPES } from './spec.testkit';
import { booksBalances, componentKey, confirmationTypes, isDebitType, isStatementType, maxOccurrences, messageTypes, statementTypes, typeLabel, typeOptions } from './standard';
import type { ComponentSpec, Spec } from './types';

describe('the standard read from the engine reference tables', () => {
  it.each([
    ['MT900', false, false],
    ['MT910', false, false],
    ['MT940', true, true],
    ['MT942', true, false],
    ['MT950', true, true],
    ['MT999', false, false],
  ])('%s: statement %s, books balances %s', (mt, statement, books) => {
    expect(isStatementType(TEST_SPEC, mt)).toBe(statement);
    expect(booksBalances(TEST_SPEC, mt)).toBe(books);
  });

  it('lists the types in the engine order, the statements sent during the day first', () => {
    expect(messageTypes(TEST_SPEC)).toEqual(['MT900', 'MT910', 'MT940', 'MT942', 'MT950']);
    expect(statementTypes(TEST_SPEC)).toEqual(['MT942', 'MT940', 'MT950']);
  });

  it('shows each type by its label and names the debits and credits', () => {
    expect(typeOptions(TEST_SPEC).map((option) => option.label)).toEqual(['Debit (MT900)', 'Credit (MT910)', 'Customer Statement (MT940)', 'Mini-statement (MT942)', 'Statement (MT950)']);
    expect(typeOptions(TEST_SPEC, statementTypes(TEST_SPEC))).toEqual([
      { value: 'MT942', label: 'Mini-statement (MT942)' },
      { value: 'MT940', label: 'Customer Statement (MT940)' },
      { value: 'MT950', label: 'Statement (MT950)' },
    ]);
    expect(confirmationTypes(TEST_SPEC)).toEqual(['MT900', 'MT910']);
    expect(['MT900', 'MT910', 'MT940', 'MT999'].map((mt) => isDebitType(TEST_SPEC, mt))).toEqual([true, false, false, false]);
    expect([typeLabel(TEST_SPEC, 'MT999'), typeLabel(undefined, 'MT900')]).toEqual(['MT999', 'MT900']);
  });

  it('knows nothing before the answer has arrived', () => {
    expect(messageTypes(undefined)).toEqual([]);
    expect(statementTypes(undefined)).toEqual([]);
    expect(isStatementType(undefined, 'MT940')).toBe(false);
    expect(componentKey(undefined, 'date')).toBeUndefined();
  });

  it('finds how often a tag may stand and a component key by its role', () => {
    const structure = (mt: string) => TEST_TYPES.find((t) => t.mt === mt)?.structure ?? [];
    expect([maxOccurrences(structure('MT940'), '65'), maxOccurrences(structure('MT942'), '34F'), maxOccurrences(structure('MT950'), '65')]).toEqual([3, 2, 0]);
    const [t32A, narrative] = TEST_TAGS;
    expect(componentKey(t32A, 'date')).toBe('32A_Component1');
    expect(componentKey(t32A, 'amount')).toBe('32A_Component3');
    expect(componentKey(narrative, 'narrative')).toBe('61_86_Line1');
    expect(componentKey(t32A, 'bic')).toBeUndefined();
  });

  // The copy the tests use must say what the engine says, position for position.
  it.skipIf(engineDriverPath() === undefined)('the test copy of the answer is the engine’s', () => {
    const [answer] = runEngine([{ engine: 'spec', args: {} }]);
    const spec = answer.ok as Spec;
    for (const copy of TEST_TYPES) {
      const engine = spec.messageTypes.find((t) => t.mt === copy.mt);
      expect(engine, copy.mt).toBeDefined();
      expect([engine?.label, engine?.statement, engine?.booksBalances, engine?.direction, engine?.unboundedTags], copy.mt).toEqual([copy.label, copy.statement, copy.booksBalances, copy.direction, copy.unboundedTags]);
      for (const position of copy.structure) {
        const found = engine?.structure.find((p) => p.options.join() === position.options.join());
        expect(found && { options: found.options, max: found.max, presence: found.presence }, `${copy.mt} ${position.options}`).toEqual({ options: position.options, max: position.max, presence: position.presence });
      }
    }
    expect(spec.messageTypes.map((t) => t.mt)).toEqual(TEST_TYPES.map((t) => t.mt));
    for (const [code, decimals] of Object.entries(TEST_MINOR_UNITS)) expect(spec.minorUnits[code], code).toBe(decimals);
    const keys = (components: ComponentSpec[]) => components.map(({ key, role }) => ({ key, role }));
    for (const copy of TEST_TAGS) {
      const engine = spec.tags.find((t) => t.tag === copy.tag);
      expect(keys(engine?.components ?? []), copy.tag).toEqual(keys(copy.components));
    }
    // A sanitizer build of the engine starts in seconds on a busy machine.
  }, 60_000);
});
