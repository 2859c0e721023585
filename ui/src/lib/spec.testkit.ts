// A small copy of the engine's `spec` answer for the tests of rules that read it: the message
// types with their labels, kinds and directions and the structure positions the rules look at,
// the components of the tags the interface finds by role, and some currencies' decimals. `standard.test.ts` holds it against the
// built engine, so a test cannot pass on facts the engine no longer gives.
import type { ComponentSpec, Direction, MessageTypeSpec, Spec, StructureEntry, TagSpec } from './types';

const position = (options: string[], max = 1, presence = 'O'): StructureEntry => ({ options, presence, max, name: '' });

interface TypeFacts {
  label: string;
  statement: boolean;
  booksBalances: boolean;
  direction: Direction | null;
}

function type(mt: string, facts: TypeFacts, structure: StructureEntry[], unboundedTags: string[] = []): MessageTypeSpec {
  return { mt, number: mt.slice(2), title: '', structure, defaultTags: [], unboundedTags, ...facts };
}

const lines = [position(['61'], 1), position(['61+86'], 1)];
const confirmation = (label: string, direction: Direction): TypeFacts => ({ label, statement: false, booksBalances: false, direction });
const statement = (label: string, booksBalances: boolean): TypeFacts => ({ label, statement: true, booksBalances, direction: null });

export const TEST_TYPES: MessageTypeSpec[] = [
  type('MT900', confirmation('Debit (MT900)', 'debit'), [position(['32A'], 1, 'M')]),
  type('MT910', confirmation('Credit (MT910)', 'credit'), [position(['32A'], 1, 'M')]),
  type('MT940', statement('Customer Statement (MT940)', true), [...lines, position(['65'], 3)], ['61', '61+86', '65']),
  type('MT942', statement('Mini-statement (MT942)', false), [position(['34F'], 2, 'M'), ...lines], ['61', '61+86']),
  type('MT950', statement('Statement (MT950)', true), [position(['61'], 1)], ['61']),
];

const component = (key: string, role: ComponentSpec['role']): ComponentSpec => ({
  key,
  label: '',
  format: '',
  pattern: '',
  required: false,
  width: 0,
  choices: [],
  source: 'data',
  breakBefore: false,
  role,
});

const tag = (name: string, components: ComponentSpec[]): TagSpec => ({ tag: name, wire: name.replace('61+86', '86'), name: '', format: '', perRow: false, components });

export const TEST_TAGS: TagSpec[] = [
  tag('32A', [component('32A_Component1', 'date'), component('32A_Component2', 'currency'), component('32A_Component3', 'amount')]),
  tag('61+86', Array.from({ length: 6 }, (_, i) => component(`61_86_Line${i + 1}`, 'narrative'))),
];

/** Some currencies of other than two decimals. */
export const TEST_MINOR_UNITS: Record<string, number> = { BHD: 3, CLF: 4, JPY: 0, KWD: 3 };

export const TEST_SPEC: Pick<Spec, 'messageTypes' | 'minorUnits' | 'tags'> = { messageTypes: TEST_TYPES, minorUnits: TEST_MINOR_UNITS, tags: TEST_TAGS };
