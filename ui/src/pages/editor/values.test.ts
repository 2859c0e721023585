import { describe, expect, it } from 'vitest';
import type { Workspace } from '../../lib/types';
import { editorValues, NO_ACCOUNT_CHOICE, previewChoices } from './values';

const ws: Workspace = {
  format: 1,
  environments: [
    {
      name: 'UAT',
      receiverBic: ' gwaygb20 ',
      users: [{ name: 'ann', accounts: [{ bic: 'BANKGB20XXX', number: '77', currency: 'EUR', history: 'H' }] }],
    },
  ],
  histories: [{ name: 'H', days: [{ date: '2026-02-28', transactions: [{ id: 5 }] }] }, { name: 'Lonely', days: [] }],
  templates: [],
  parameters: [],
  settings: { outputFolder: '', statementStart: 1, seed: 1, trailer: false, padSequence: false },
};
const context = { date: '2026-01-01', accountNumber: '1', bic: 'KAVRGB20XXX', receiverBic: '', currency: 'GBP' };

describe('built-in values of the editor', () => {
  it('in entry mode come from the entry day, the preview account and its gateway', () => {
    const entry = { history: 'H', id: 5, environment: 'UAT', user: 'ann', account: 'BANKGB20XXX/77' };
    expect(editorValues(ws, { mt: 'MT940' }, context, entry)).toMatchObject({
      Date: '260228',
      NextDate: '260301',
      EntryDate: '0228',
      AccountNumber: '77',
      BIC: 'BANKGB20XXX',
      SenderLT: 'BANKGB20AXXX',
      ReceiverLT: 'GWAYGB20AXXX',
      Currency: 'EUR',
      Environment: 'UAT',
      User: 'ann',
      TransactionId: '5',
    });
  });

  it('in entry mode without an account use the sample account and the context date', () => {
    const entry = { history: 'H', id: 9, environment: '', user: '', account: '' };
    expect(editorValues(ws, { mt: 'MT940' }, context, entry)).toMatchObject({ Date: '260101', AccountNumber: '12345678', BIC: 'KAVRGB20XXX', ReceiverLT: 'KAVRGB20AXXX', Currency: 'GBP' });
  });

  it('in draft mode come from the context', () => {
    expect(editorValues(ws, { mt: 'MT900' }, context, undefined)).toMatchObject({ Date: '260101', MessageType: '900', TransactionId: '0', Environment: '' });
  });

  it('lists the accounts using a history, or the sample account', () => {
    expect(previewChoices(ws, 'H').map((c) => c.label)).toEqual(['UAT / ann / BANKGB20XXX/77 (EUR)']);
    expect(previewChoices(ws, 'Lonely')).toEqual([{ value: '\u0000\u0000', label: NO_ACCOUNT_CHOICE, environment: '', user: '', account: '' }]);
  });
});
