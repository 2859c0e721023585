import { describe, expect, it } from 'vitest';
import { builtInValues, chipText, insertAt, linkPlace, logicalTerminal, mismatchWarning, savedField, startExpression, type ValuesSource } from './link';

describe('the link dialog', () => {
  it.each([
    [{ x: 100, y: 50 }, 1360, 860, { left: 244, top: 50 }],
    [{ x: 600, y: 700 }, 1360, 860, { left: 600, top: 530 }],
    [{ x: 1200, y: 10 }, 1360, 860, { left: 890, top: 10 }],
  ])('floats for anchor %j in %ix%i at %j', (anchor, width, height, place) => {
    expect(linkPlace(anchor, width, height)).toEqual(place);
  });

  it.each([
    ['its own expression', { 'k#1': { expr: 'own' }, k: { expr: 'first' } }, 'own'],
    ["line 1's expression", { k: { expr: 'first' } }, 'first'],
    ['none for typed text', { 'k#1': { text: 'a' }, k: { expr: 'first' } }, ''],
    ['none at all', {}, ''],
  ])('starts with %s', (_name, fields, expr) => {
    expect(startExpression(fields, 'k#1', 'k')).toBe(expr);
  });

  it.each([
    ['an expression', '<!RegEx>[0-9]', 'x', {}, { expr: '<!RegEx>[0-9]' }],
    ['the last value as text', '', '7', { k: { expr: '<!RegEx>[0-9]' } }, { text: '7' }],
    ["line 1's text without a value", '', undefined, { k: { text: 'first' } }, { text: 'first' }],
    ['empty text at worst', '', undefined, {}, { text: '' }],
  ])('saves %s', (_name, expr, value, fields, field) => {
    expect(savedField(expr, value, fields, 'k#1', 'k')).toEqual(field);
  });

  it.each([
    ['KAVRGB20', 'KAVRGB20AXXX'],
    ['KAVRGB20XXX', 'KAVRGB20AXXX'],
    ['KAVRGB20ABC', 'KAVRGB20AABC'],
    ['KAV', 'KAV'],
  ])('logical terminal of %s is %s', (bic, lt) => {
    expect(logicalTerminal(bic)).toBe(lt);
  });

  const source: ValuesSource = {
    date: '2026-12-31',
    accountNumber: ' 42 ',
    bic: ' kavrgb20 ',
    receiverBic: 'crptgb20xxx',
    currency: 'EUR',
    environment: '',
    user: '',
    mt: 'MT942',
    transactionId: '0',
  };

  it('computes the built-in values as the render does', () => {
    expect(builtInValues(source)).toEqual({
      Date: '261231',
      NextDate: '270101',
      EntryDate: '1231',
      OpeningDate: '261231',
      AccountNumber: ' 42 ',
      BIC: ' kavrgb20 ',
      SenderLT: 'KAVRGB20AXXX',
      ReceiverLT: 'CRPTGB20AXXX',
      Currency: 'EUR',
      Environment: '',
      User: '',
      MessageType: '942',
      TransactionId: '0',
    });
  });

  it.each([
    ['empty', ''],
    ['of spaces', '   '],
  ])('takes the sender for a receiver %s, and gives empty dates for an empty date', (_name, receiverBic) => {
    const values = builtInValues({ ...source, receiverBic, date: '' });
    expect(values.ReceiverLT).toBe('KAVRGB20AXXX');
    expect([values.Date, values.NextDate, values.EntryDate]).toEqual(['', '', '']);
  });

  it.each([
    [{ kind: 'text', text: 'AB' }, 'AB'],
    [{ kind: 'regex', id: 'r', pattern: '[0-9]' }, 'r: [0-9]'],
    [{ kind: 'regex', id: null, pattern: '[0-9]' }, '[0-9]'],
    [{ kind: 'param', name: 'Date' }, 'Date'],
    [{ kind: 'param', name: 'Date', text: 'xy' }, 'Date + xy'],
  ])('chip of %j reads %s', (segment, text) => {
    expect(chipText(segment)).toBe(text);
  });

  it.each([
    ['1,00', undefined, undefined],
    ['1.00', undefined, 'The value does not match 15d.'],
    ['1.00', 'an error', undefined],
    ['', undefined, undefined],
  ])('value %j with error %s warns %s', (value, error, warning) => {
    expect(mismatchWarning(value, error, '^[0-9]{1,14},[0-9]*$', '15d')).toBe(warning);
  });

  it('inserts over the selection and puts the caret after it', () => {
    expect(insertAt('abcdef', 2, 4, '<!RegEx>')).toEqual({ text: 'ab<!RegEx>ef', caret: 10 });
    expect(insertAt('', 0, 0, '<!Text>')).toEqual({ text: '<!Text>', caret: 7 });
  });
});
