import { describe, expect, it } from 'vitest';
import { chooseType, initialChoice, typeOptions } from './template';

describe('the Create from template dialog', () => {
  it('starts at MT940 without a template and offers the five types by label', () => {
    expect(initialChoice()).toEqual({ mt: 'MT940', template: '' });
    expect(typeOptions().map((o) => o.label)).toEqual(['Debit (MT900)', 'Credit (MT910)', 'Customer Statement (MT940)', 'Mini-statement (MT942)', 'Statement (MT950)']);
  });

  it('forgets the template when the type changes, keeps it otherwise', () => {
    expect(chooseType({ mt: 'MT940', template: '940_basic' }, 'MT950')).toEqual({ mt: 'MT950', template: '' });
    expect(chooseType({ mt: 'MT940', template: '940_basic' }, 'MT940')).toEqual({ mt: 'MT940', template: '940_basic' });
  });
});
