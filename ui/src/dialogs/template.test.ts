import { describe, expect, it } from 'vitest';
import { chooseType, initialChoice } from './template';

describe('the Create from template dialog', () => {
  it('starts at MT940 without a template', () => {
    expect(initialChoice()).toEqual({ mt: 'MT940', template: '' });
  });

  it('forgets the template when the type changes, keeps it otherwise', () => {
    expect(chooseType({ mt: 'MT940', template: '940_basic' }, 'MT950')).toEqual({ mt: 'MT950', template: '' });
    expect(chooseType({ mt: 'MT940', template: '940_basic' }, 'MT940')).toEqual({ mt: 'MT940', template: '940_basic' });
  });
});
