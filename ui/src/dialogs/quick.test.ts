import { describe, expect, it } from 'vitest';
import { inexactReason, notNumberReason } from '../lib/decimal';
import { engineDriverPath, runEngine } from '../lib/engine.testkit.mjs';
import { normaliseAmountInput } from '../lib/format';
import { TEST_SPEC, TEST_TAGS } from '../lib/spec.testkit';
import { booksBalances } from '../lib/standard';
import type { AccountHistory, Transaction } from '../lib/types';
import { widestFigure } from '../widgets/figures';
import {
  applyEdit,
  canSaveStatement,
  canSaveTransaction,
  confirmationsOf,
  listConfirmations,
  listConfirmationsAhead,
  netOf,
  newEntry,
  randomAmount,
  reportedTitle,
  startStatement,
  startTransaction,
  statementProblem,
  statementResult,
  statementShape,
  transactionNeedsDefaults,
  transactionProblem,
  transactionResult,
  UNCARRIED_DATE_REASON,
  ZERO_AMOUNT_REASON,
  valueDateKey,
  valueDateOf,
  type FieldMap,
  type StatementForm,
  type StatementShape,
  type TransactionForm,
} from './quick';

const DAY = '2025-03-07';
const DATE_KEY = valueDateKey(new Map(TEST_TAGS.map((tag) => [tag.tag, tag])));
const templates = (mt: string) => ({ MT900: [{ name: 'd1' }, { name: 'd2' }], MT910: [{ name: 'c1' }], MT940: [{ name: 's940' }], MT942: [{ name: 's942' }], MT950: [] })[mt] ?? [];
const debitDefaults: FieldMap = { '20_Component1': { text: 'REF' }, '32A_Component1': { expr: '<!Param:Date>' } };
const creditDefaults: FieldMap = { '21_Component1': { text: 'C' } };

/** What the dialog asks of a statement of the form's type with that many forward slots. */
const shape = (form: Pick<StatementForm, 'mt'>, forward: number): StatementShape => ({ books: booksBalances(TEST_SPEC, form.mt), forward });

const debit = (fields: FieldMap): Transaction => ({ id: 4, mt: 'MT900', template: 'd2', amount: '12.50', initial: true, fields });

describe('value date of a debit or credit', () => {
  it.each([
    ['a typed yyMMdd', { text: '250308' }, '2025-03-08'],
    ['year 79 is 2079', { text: '791231' }, '2079-12-31'],
    ['year 80 is 1980', { text: '800101' }, '1980-01-01'],
    ['year 99 is 1999', { text: '990615' }, '1999-06-15'],
    ['an expression: the day', { expr: '<!Param:Date>', text: '250308' }, DAY],
    ['five digits: the day', { text: '25030' }, DAY],
    ['no such calendar day: the day', { text: '250230' }, DAY],
  ])('%s', (_name, field, want) => {
    expect(valueDateOf(debit({ '32A_Component1': field }), DAY, DATE_KEY)).toBe(want);
  });

  it('is the day without a 32A field', () => {
    expect(valueDateOf(debit({}), DAY, DATE_KEY)).toBe(DAY);
    // Before the tag tables are known no field is the value date.
    expect(valueDateOf(debit({ '32A_Component1': { text: '250308' } }), DAY, undefined)).toBe(DAY);
  });
});

describe('quick transaction', () => {
  it.each([
    [0, '0.00'],
    [0.5, '500.00'],
    [0.999999, '999.99'],
    [1 - Number.EPSILON, '999.99'],
    [0.000004, '0.00'],
    [0.0000051, '0.01'],
  ])('a random start amount from %f is %s', (random, want) => {
    expect(randomAmount(() => random)).toBe(want);
  });

  it('starts a new entry from the type asked for, its first template, the day and a random amount', () => {
    expect(startTransaction('MT910', undefined, DAY, DATE_KEY, templates, () => 0.25)).toEqual({
      mt: 'MT910', template: 'c1', amount: '250.00', valueDate: '07/03/2025', initial: false,
    });
  });

  it('starts an edited entry from its own values', () => {
    expect(startTransaction('MT910', debit({ '32A_Component1': { text: '250308' } }), DAY, DATE_KEY, templates)).toEqual({
      mt: 'MT900', template: 'd2', amount: '12.50', valueDate: '08/03/2025', initial: true,
    });
    // A template no longer offered gives way to the type's first.
    expect(startTransaction('MT900', { ...debit({}), template: 'gone' }, DAY, DATE_KEY, templates).template).toBe('d1');
  });

  const form = (over: Partial<TransactionForm> = {}): TransactionForm => ({ mt: 'MT900', template: 'd1', amount: '10', valueDate: '07/03/2025', initial: false, ...over });

  it.each([
    ['a valid form', {}, true],
    ['no template', { template: '' }, false],
    ['a zero amount', { amount: '0' }, false],
    ['a zero amount with decimals', { amount: '-0.00' }, false],
    ['an amount that is no number', { amount: '1.234,56' }, false],
    ['an empty amount', { amount: ' ' }, false],
    ['grouped digits', { amount: '1,234.50' }, true],
    ['no such date', { valueDate: '31/02/2025' }, false],
    ['a date in 1980', { valueDate: '01/01/1980' }, true],
    ['a date in 1979, which 32A cannot carry', { valueDate: '31/12/1979' }, false],
    ['a date in 2079', { valueDate: '31/12/2079' }, true],
    ['a date in 2080', { valueDate: '01/01/2080' }, false],
    ['the largest amount the workspace holds', { amount: '79,228,162,514,264,337,593,543,950,335' }, true],
    ['a 30-digit amount', { amount: '100000000000000000000000000000' }, false],
    ['one more than the largest amount, negative', { amount: '-79228162514264337593543950336' }, false],
    ['28 decimals', { amount: '0.0000000000000000000000000001' }, true],
    ['29 decimals', { amount: '0.00000000000000000000000000001' }, false],
    ['the largest amount with a fraction', { amount: '79228162514264337593543950335.4' }, false],
  ])('%s: can save %s', (_name, over, want) => {
    expect(canSaveTransaction(form(over))).toBe(want);
  });

  it.each([
    ['a valid form', {}, undefined],
    ['an amount that is no number', { amount: 'abc' }, notNumberReason('Amount')],
    ['no amount', { amount: ' ' }, 'Amount: type an amount.'],
    ['a zero amount', { amount: '0,00' }, ZERO_AMOUNT_REASON],
    ['an amount with more digits than the workspace keeps', { amount: '1.000000000000000000000000000001' }, inexactReason('Amount')],
    ['a 30-digit amount', { amount: '100000000000000000000000000000' }, 'Amount is too large: at most 79,228,162,514,264,337,593,543,950,335 either way.'],
    ['a date in 1979', { valueDate: '31/12/1979' }, UNCARRIED_DATE_REASON],
    ['a date in 2080', { valueDate: '1/1/2080' }, UNCARRIED_DATE_REASON],
    ['no such date says nothing', { valueDate: '31/02/2025' }, undefined],
  ])('the reason shown for %s', (_name, over, want) => {
    expect(transactionProblem(form(over))).toBe(want);
  });

  it.each([
    ['-12,5', '12.5'],
    ['1 234.56', '1234.56'],
    ['1,234.50', '1234.50'],
    ['7.', '7'],
    ['0007.50', '7.50'],
    ['1.0000000000000000000000000000000', '1.0000000000000000000000000000'],
  ])('stores the amount %j as %s', (typed, want) => {
    expect(transactionResult(form({ amount: typed }), DAY, DATE_KEY, undefined, debitDefaults).amount).toBe(want);
  });

  it('writes the day as the date expression and another date as typed yyMMdd', () => {
    const onDay = transactionResult(form(), DAY, DATE_KEY, undefined, debitDefaults);
    expect(onDay.fields?.['32A_Component1']).toEqual({ expr: '<!Param:Date>' });
    expect(onDay.fields?.['20_Component1']).toEqual({ text: 'REF' });
    const later = transactionResult(form({ valueDate: '8/3/2025' }), DAY, DATE_KEY, undefined, debitDefaults);
    expect(later.fields?.['32A_Component1']).toEqual({ text: '250308' });
    // The defaults handed in are not changed.
    expect(debitDefaults['32A_Component1']).toEqual({ expr: '<!Param:Date>' });
  });

  it('keeps the edited entry fields, or takes the new type defaults when its type changed', () => {
    const edited = debit({ '20_Component1': { text: 'MINE' }, '32A_Component1': { text: '250308' } });
    expect(transactionNeedsDefaults({ mt: 'MT900' }, edited)).toBe(false);
    expect(transactionNeedsDefaults({ mt: 'MT910' }, edited)).toBe(true);
    expect(transactionNeedsDefaults({ mt: 'MT900' }, undefined)).toBe(true);
    const kept = transactionResult(form({ valueDate: '08/03/2025' }), DAY, DATE_KEY, edited, undefined);
    expect(kept.fields).toEqual({ '20_Component1': { text: 'MINE' }, '32A_Component1': { text: '250308' } });
    expect(kept.fields).not.toBe(edited.fields);
    const credit = transactionResult(form({ mt: 'MT910', template: 'c1' }), DAY, DATE_KEY, edited, creditDefaults);
    expect(credit).toEqual({
      mt: 'MT910', template: 'c1', amount: '10', initial: false,
      fields: { '21_Component1': { text: 'C' }, '32A_Component1': { expr: '<!Param:Date>' } },
    });
  });
});

function statementHistory(): AccountHistory {
  return {
    name: 'H',
    days: [
      { date: '2025-03-07', transactions: [
        { id: 0, mt: 'MT900', template: 'd1', amount: '100.10' },
        { id: 1, mt: 'MT910', template: 'c1', amount: '50.05' },
        { id: 2, mt: 'MT940', template: 's940', items: [0, 1] },
      ] },
      { date: '2025-03-05', transactions: [{ id: 3, mt: 'MT910', template: 'c1', amount: '0.001' }] },
    ],
  };
}

describe('quick statement', () => {
  const rows = confirmationsOf(TEST_SPEC, statementHistory());

  it('lists every debit and credit, days in stored order', () => {
    expect(rows.map((r) => [r.id, r.date, r.mt])).toEqual([
      [0, '2025-03-07', 'MT900'],
      [1, '2025-03-07', 'MT910'],
      [3, '2025-03-05', 'MT910'],
    ]);
  });

  it.each([
    [[], '0'],
    [['0'], '-100.10'],
    [['0', '1'], '-50.05'],
    [['1', '3'], '50.051'],
    [['0', '9'], '-100.10'],
  ])('nets %j to %s exactly', (ticked, want) => {
    expect(netOf(rows, new Set(ticked))).toBe(want);
  });

  it('lists again only when the days changed since the last listing', () => {
    const history = statementHistory();
    const first = listConfirmations(TEST_SPEC, history, 4);
    expect([first.rows.map((r) => r.id), first.widest]).toEqual([[0, 1, 3], 7]); // "-100.10"
    expect(listConfirmations(TEST_SPEC, history, 4)).toBe(first);
    history.days[1].transactions.push({ id: 4, mt: 'MT900', template: 'd1', amount: '-12345.5' });
    const changed = listConfirmations(TEST_SPEC, history, 5);
    expect([changed.rows.map((r) => r.id), changed.widest]).toEqual([[0, 1, 3, 4], 10]); // "-12,345.50"
    // Days put in place of the old ones are listed afresh, whatever their version.
    history.days = [{ date: DAY, transactions: [{ id: 7, mt: 'MT910', template: 'c1', amount: '1' }] }];
    expect(listConfirmations(TEST_SPEC, history, 5).rows.map((r) => r.id)).toEqual([7]);
    // Days whose changes nobody follows are listed every time.
    const loose = listConfirmations(TEST_SPEC, history, -1);
    history.days[0].transactions.push({ id: 8, mt: 'MT900', template: 'd1', amount: '2' });
    expect(listConfirmations(TEST_SPEC, history, -1).rows.map((r) => r.id)).toEqual([7, 8]);
    expect(loose.rows.map((r) => r.id)).toEqual([7]);
    expect(listConfirmations(TEST_SPEC, undefined, 0)).toEqual({ rows: [], widest: 0 });
  });

  // Days of several entries each, the widest amount (a carried digit) on the last day.
  const longHistory = (): AccountHistory => ({
    name: 'L',
    days: ['2025-03-01', '2025-03-02', '2025-03-03', '2025-03-04'].map((date, d) => ({
      date,
      transactions: [
        { id: d * 3, mt: 'MT900', template: 'd1', amount: `${d}.5` },
        { id: d * 3 + 1, mt: 'MT940', template: 's940', items: [d * 3] },
        { id: d * 3 + 2, mt: 'MT910', template: 'c1', amount: d === 3 ? '999999.995' : '12.34' },
      ],
    })),
  });
  // Idle moments the test hands out one at a time.
  const idleQueue = () => {
    const waiting: (() => void)[] = [];
    return {
      idle: (next: () => void) => void waiting.push(next),
      async step() {
        waiting.shift()?.();
        await new Promise((resolve) => setTimeout(resolve, 0));
      },
    };
  };

  it.each([1, 2, 5, 1_000])('lists ahead, %i entries between idle moments, what the dialog would list, and the dialog then takes it', async (slice) => {
    const history = longHistory();
    const moments = idleQueue();
    const listing = listConfirmationsAhead(TEST_SPEC, history, 7, () => false, moments.idle, slice);
    for (let i = 0; i < 20; i++) await moments.step();
    expect(await listing).toBe(true);
    const kept = listConfirmations(TEST_SPEC, history, 7);
    expect(kept).toEqual(listConfirmations(TEST_SPEC, longHistory(), -1));
    expect(kept.widest).toBe(12); // "1,000,000.00"
    // Kept against the days and their version: a change nobody announced is not listed again.
    history.days[0].transactions[0].amount = '1';
    expect(listConfirmations(TEST_SPEC, history, 7)).toBe(kept);
  });

  it.each<[string, (history: AccountHistory) => void, boolean]>([
    ['the days change', (history) => history.days[1].transactions.push({ id: 99, mt: 'MT910', template: 'c1', amount: '1' }), false],
    ['the days are put in place of others', (history) => (history.days = longHistory().days.slice(1)), false],
    ['the dialog lists them first', (history) => void listConfirmations(TEST_SPEC, history, 7), true],
  ])('listing ahead when %s meanwhile', async (_name, meanwhile, kept) => {
    const history = longHistory();
    let version = 7;
    const moments = idleQueue();
    const listing = listConfirmationsAhead(TEST_SPEC, history, 7, () => version !== 7, moments.idle, 3);
    await moments.step();
    await moments.step();
    meanwhile(history);
    if (!kept) version = 8;
    for (let i = 0; i < 10; i++) await moments.step();
    expect(await listing).toBe(kept);
    // The dialog opened now lists the days as they are, not as they were when the listing began.
    expect(listConfirmations(TEST_SPEC, history, 7)).toEqual(listConfirmations(TEST_SPEC, structuredClone(history), -1));
  });

  it('finds the widest listed amount as every amount measured would', () => {
    const amounts = ['', '-', '+', '.5', '-0', '0.004', '5', '99.994', '99.995', ' 9.995', '009.995', '+999.995', '  -99.999 ', 'abc', '1e5', '999.99', '123.45', '12345678.5', '-999999.995', '1.2.3'];
    const history = (mt: string, list: string[]): AccountHistory => ({
      name: 'W',
      days: [{ date: DAY, transactions: list.map((amount, id) => ({ id, mt, template: 'd1', amount })) }],
    });
    for (const mt of ['MT900', 'MT910']) {
      // Every amount alone, and orders that put wider ones after narrower ones.
      // A text as long as a rounded amount comes before the amount whose rounding carries a digit.
      const lists = [...amounts.map((a) => [a]), amounts, [...amounts].reverse(), [...amounts].sort(), [...amounts].sort().reverse(), ['abcdefg', '999.995']];
      for (const list of lists) {
        const shown = list.map((amount) => (mt === 'MT900' ? '-' : '') + amount.replace(/^-/, ''));
        expect([mt, list, listConfirmations(TEST_SPEC, history(mt, list), -1).widest]).toEqual([mt, list, widestFigure(shown)]);
      }
    }
  });

  it('counts a debit stored with a sign as a debit all the same', () => {
    const signed = confirmationsOf(TEST_SPEC, { name: 'S', days: [{ date: DAY, transactions: [{ id: 1, mt: 'MT900', template: 'd', amount: '-5' }] }] });
    expect(netOf(signed, new Set(['1']))).toBe('-5');
  });

  it('starts every value the entry leaves out as 0.00', () => {
    const mt942: Transaction = { id: 8, mt: 'MT942', template: 's942', items: [1] };
    expect(startStatement('MT940', mt942, [0], templates)).toEqual({
      mt: 'MT942', template: 's942', ticked: ['1'], adjustment: '0.00', uncleared: '0.00', forward: ['0.00', '0.00', '0.00'], initial: false,
    });
    const mt940: Transaction = { id: 9, mt: 'MT940', template: 's940', ledgerAdjustment: '-3', forward: ['1.5'] };
    const started = startStatement('MT940', mt940, [0], templates);
    expect([started.ticked, started.adjustment, started.uncleared, started.forward]).toEqual([[], '-3', '0.00', ['1.5', '0.00', '0.00']]);
    expect(startStatement('MT950', undefined, [0, 1], templates)).toMatchObject({ mt: 'MT950', template: '', ticked: ['0', '1'] });
  });

  const form = (over: Partial<StatementForm> = {}): StatementForm => ({
    mt: 'MT940', template: 's940', ticked: [], adjustment: '0.00', uncleared: '0.00', forward: ['0.00', '0.00', '0.00'], initial: false, ...over,
  });

  it.each([
    ['a new MT940 with nothing ticked and no adjustment', {}, false],
    ['an MT940 with an adjustment of -10', { adjustment: '-10' }, true],
    ['an MT940 with one entry ticked', { ticked: ['3'] }, true],
    ['an MT940 whose only tick is no longer a confirmation', { ticked: ['2'] }, false],
    ['an MT942 with nothing ticked', { mt: 'MT942', template: 's942' }, true],
    ['no template', { template: '', ticked: ['3'] }, false],
    ['uncleared funds that are no number', { ticked: ['3'], uncleared: 'x' }, false],
    ['a hidden forward value that is no number', { mt: 'MT942', forward: ['0.00', '', '0.00'] as [string, string, string] }, true],
    ['a forward value past the template\'s slots that is no number', { ticked: ['3'], forward: ['0', '0', 'x'] as [string, string, string] }, true],
    ['an adjustment of 29 decimals', { adjustment: '0.00000000000000000000000000001' }, false],
    ['a 30-digit adjustment', { adjustment: '100000000000000000000000000000' }, false],
    ['the largest adjustment the workspace holds', { adjustment: '-79228162514264337593543950335' }, true],
    ['30-digit uncleared funds', { ticked: ['3'], uncleared: '1' + '0'.repeat(29) }, false],
    ['a 30-digit forward value', { ticked: ['3'], forward: ['0', '1' + '0'.repeat(29), '0'] as [string, string, string] }, false],
  ])('%s: can save %s', (_name, over, want) => {
    expect(canSaveStatement(form(over), rows, shape(form(over), 2))).toBe(want);
  });

  it.each([
    ['nothing too large', {}, undefined],
    ['a 30-digit adjustment', { adjustment: '1' + '0'.repeat(29) }, 'Closing ledger adjustment is too large: at most 79,228,162,514,264,337,593,543,950,335 either way.'],
    ['30-digit uncleared funds', { uncleared: '-1' + '0'.repeat(29) }, 'Uncleared funds is too large: at most 79,228,162,514,264,337,593,543,950,335 either way.'],
    ['a 30-digit third forward value', { forward: ['0', '0', '9'.repeat(30)] as [string, string, string] }, 'Forward balance +3 is too large: at most 79,228,162,514,264,337,593,543,950,335 either way.'],
    ['a second forward value with too many digits', { forward: ['0', '-79228162514264337593543950335.4', '0'] as [string, string, string] }, inexactReason('Forward balance +2')],
    ['an emptied adjustment', { adjustment: '' }, 'Closing ledger adjustment: type an amount.'],
    ['an MT942, whose amounts are not shown', { mt: 'MT942', adjustment: 'x' }, undefined],
  ])('the reason shown for %s', (_name, over, want) => {
    expect(statementProblem(form(over), shape(form(over), 3))).toBe(want);
  });

  it.each([
    ['MT940 with two tags 65', 'MT940', ['20', '65', '65', '86'], { books: true, forward: 2 }],
    ['MT940 with five tags 65: at most three', 'MT940', ['65', '65', '65', '65', '65'], { books: true, forward: 3 }],
    ['MT940 without tag 65', 'MT940', ['20'], { books: true, forward: 0 }],
    ['MT950 with tag 65', 'MT950', ['65'], { books: true, forward: 0 }],
    ['MT942 with tag 65', 'MT942', ['65'], { books: false, forward: 0 }],
  ])('%s asks for %j', (_name, mt, tags, want) => {
    expect(statementShape(TEST_SPEC, mt, { tags })).toEqual(want);
  });

  it('hands back the ticked items in table order and the values its type carries', () => {
    const typed = form({ ticked: ['3', '0', '7'], adjustment: '1,5', uncleared: '2', forward: ['1', '2', '3'], initial: true });
    expect(statementResult(typed, rows, shape(typed, 2), { '20_Component1': { text: 'S' } })).toEqual({
      mt: 'MT940', template: 's940', items: [0, 3], initial: true,
      ledgerAdjustment: '1.5', uncleared: '2', forward: ['1', '2'],
      fields: { '20_Component1': { text: 'S' } },
    });
    expect(statementResult(form({ mt: 'MT950', ticked: ['1'] }), rows, shape({ mt: 'MT950' }, 0), undefined)).toEqual({
      mt: 'MT950', template: 's940', items: [1], initial: false, ledgerAdjustment: '0.00', uncleared: '0.00',
    });
    expect(statementResult(form({ mt: 'MT942' }), rows, shape({ mt: 'MT942' }, 0), undefined)).toEqual({ mt: 'MT942', template: 's940', items: [], initial: false });
    expect(reportedTitle(rows, ['3', '0', '7'], '-100.10')).toBe('Reported entries (2), net -100.10');
    expect(reportedTitle(rows, [], '0')).toBe('Reported entries (0), net 0');
  });
});

describe('applying a result', () => {
  it('adds a new entry with the id given and an empty field map when none came', () => {
    expect(newEntry(7, { mt: 'MT942', template: 's', initial: false, items: [1] })).toEqual({ id: 7, mt: 'MT942', template: 's', initial: false, items: [1], fields: {} });
  });

  it('edits a statement, an absent value clearing the old one, and keeps its fields', () => {
    const entry: Transaction = { id: 2, mt: 'MT940', template: 'a', items: [0], ledgerAdjustment: '5', uncleared: '1', forward: ['1'], fields: { x: { text: 'y' } } };
    applyEdit(entry, { mt: 'MT940', template: 'b', initial: true, items: [0, 1], ledgerAdjustment: '0', uncleared: '0' });
    expect(entry).toEqual({ id: 2, mt: 'MT940', template: 'b', initial: true, items: [0, 1], ledgerAdjustment: '0', uncleared: '0', fields: { x: { text: 'y' } } });
  });

  it('edits a debit into a credit with its new fields and amount', () => {
    const entry = debit({ a: { text: 'b' } });
    applyEdit(entry, { mt: 'MT910', template: 'c1', initial: false, amount: '3', fields: { c: { text: 'd' } } });
    expect(entry).toEqual({ id: 4, mt: 'MT910', template: 'c1', amount: '3', initial: false, fields: { c: { text: 'd' } } });
  });
});

// The dialogs store what the user typed or refuse it with a reason: typed amounts of every length
// around the engine's limits, in the ways users type them, go through the dialogs' own rules;
// each accepted entry is saved and loaded back by the engine and must come back as stored and
// as the number typed, and each refusal must say why.
describe('what the dialogs accept, the workspace keeps', () => {
  function typedAmounts(): string[] {
    let seed = 20250307;
    const next = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const digits = (n: number) => Array.from({ length: n }, (_, i) => String(i === 0 ? 1 + next(9) : next(10))).join('');
    const amounts: string[] = [
      '79228162514264337593543950335', '79228162514264337593543950335.49', '79228162514264337593543950335.5', '79228162514264337593543950336',
      '0.00000000000000000000000000001', '1.000000000000000000000000000001', '79228162514264337593543950335.4', '0.0000000000000000000000000001',
      '7.9228162514264337593543950335', '7.9228162514264337593543950336', '1.0000000000000000000000000000000', '+5', '-5', '--5', '5-',
      ' 12,5 ', '1 234,5', '1,234,567.891', '1.234,56', '12.', '.5', '١٢٣', '１２', '12\u00a0345', '1_000', '0x10', '1e3', 'Infinity', '-0', '',
    ];
    for (let i = 0; i < 240; i++) {
      const whole = digits(1 + next(34));
      const fraction = next(3) === 0 ? '' : digits(1 + next(30)) + '0'.repeat(next(3));
      const sign = next(4) === 0 ? '-' : '';
      const grouped = next(3) === 0 ? whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',') : whole;
      const point = next(4) === 0 && next(2) === 0 ? ',' : '.';
      amounts.push(sign + (point === ',' ? whole : grouped) + (fraction ? point + fraction : ''));
    }
    return amounts;
  }

  /** A decimal text's value alone (no sign): no leading or trailing zeros, "0" for zero. */
  const magnitude = (text: string) => {
    const [whole, fraction = ''] = text.replace(/^[+-]/, '').split('.');
    const value = `${whole.replace(/^0+/, '')}.${fraction.replace(/0+$/, '')}`;
    return value === '.' ? '0' : value;
  };

  const workspace = (entry: Transaction) => ({
    environments: [],
    histories: [{ name: 'H', description: '', days: [{ date: DAY, transactions: [entry] }] }],
    templates: [],
    parameters: [],
    settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
  });

  it.skipIf(engineDriverPath() === undefined)('every accepted debit and statement comes back equal; every refusal says why', () => {
    const entries: { typed: string; entry: Transaction }[] = [];
    const refusedWithoutReason: string[] = [];
    const confirmation = [{ id: 0, date: DAY, mt: 'MT910', debit: false, template: 'c1', amount: '1' }];
    let refused = 0;
    for (const amount of typedAmounts()) {
      const debit: TransactionForm = { mt: 'MT900', template: 'd1', amount, valueDate: '07/03/2025', initial: false };
      if (canSaveTransaction(debit)) entries.push({ typed: amount, entry: newEntry(entries.length, transactionResult(debit, DAY, DATE_KEY, undefined, {})) });
      else if (!transactionProblem(debit)) refusedWithoutReason.push(`debit ${amount}`);
      else refused++;
      // One entry ticked, so that only the amounts can stand in the way.
      const statement: StatementForm = { mt: 'MT940', template: 's940', ticked: ['0'], adjustment: amount, uncleared: amount, forward: [amount, '0', amount], initial: false };
      if (canSaveStatement(statement, confirmation, shape(statement, 3))) entries.push({ typed: amount, entry: newEntry(entries.length, statementResult(statement, [], shape(statement, 3), {})) });
      else if (!statementProblem(statement, shape(statement, 3))) refusedWithoutReason.push(`statement ${amount}`);
      else refused++;
    }
    expect(refusedWithoutReason).toEqual([]);
    const answers = runEngine(entries.flatMap(({ entry }) => [{ host: 'saveWorkspace', args: { workspace: workspace(entry) } }, { host: 'loadWorkspace', args: null }]));
    const changed: string[] = [];
    entries.forEach(({ typed, entry }, i) => {
      const [save, load] = [answers[2 * i], answers[2 * i + 1]];
      if (!('ok' in save)) return changed.push(`${typed}: ${save.error}`);
      const back = (load.ok as { workspace: ReturnType<typeof workspace> }).workspace.histories[0].days[0].transactions[0];
      // The file leaves a zero adjustment or uncleared amount out: it reads back as zero.
      const figures = (e: Transaction) => [e.amount, e.ledgerAdjustment ?? '0', e.uncleared ?? '0', e.forward].flat().filter((v) => v !== undefined).map(String);
      const [stored, loaded] = [figures(entry), figures(back)];
      const same = stored.length === loaded.length && stored.every((v, k) => v === loaded[k] || (magnitude(v) === '0' && magnitude(loaded[k]) === '0'));
      if (!same) changed.push(`${typed}: stored ${stored.join(' ')}, loaded ${loaded.join(' ')}`);
      // And what was stored is the number typed (a debit or credit keeps no sign).
      if (magnitude(stored[0]) !== magnitude(normaliseAmountInput(typed) ?? '')) changed.push(`${typed}: stored ${stored[0]}`);
    });
    expect(changed).toEqual([]);
    // Both sides of the limits are in the sample.
    expect(entries.length).toBeGreaterThan(100);
    expect(refused).toBeGreaterThan(40);
    // A sanitizer build of the engine saves a few hundred workspaces in seconds, not milliseconds.
  }, 120_000);
});
