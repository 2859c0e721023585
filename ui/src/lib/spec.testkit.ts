// A small copy of the engine's `spec` answer for the tests of rules that read it: the message
// types with their statement facts and the structure positions the rules look at, and the
// components of the tags the interface finds by role. `standard.test.ts` holds it against the
// built engine, so a test cannot pass on facts the engine no longer gives.
import type { ComponentSpec, MessageTypeSpec, Spec, StructureEntry, TagSpec } from './types';

const position = (options: string[], max = 1, presence = 'O'): StructureEntry => ({ options, presence, max, name: '' });

function type(mt: string, statement: boolean, booksBalances: boolean, structure: StructureEntry[], unboundedTags: string[] = []): MessageTypeSpec {
  return { mt, number: mt.slice(2), title: '', structure, defaultTags: [], statement, booksBalances, unboundedTags };
}

const lines = [position(['61'], 1), position(['61+86'], 1)];

export const TEST_TYPES: MessageTypeSpec[] = [
  type('MT900', false, false, [position(['32A'], 1, 'M')]),
  type('MT910', false, false, [position(['32A'], 1, 'M')]),
  type('MT940', true, true, [...lines, position(['65'], 3)], ['61', '61+86', '65']),
  type('MT942', true, false, [position(['34F'], 2, 'M'), ...lines], ['61', '61+86']),
  type('MT950', true, true, [position(['61'], 1)], ['61']),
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

export const TEST_SPEC: Pick<Spec, 'messageTypes' | 'tags'> = { messageTypes: TEST_TYPES, tags: TEST_TAGS };
