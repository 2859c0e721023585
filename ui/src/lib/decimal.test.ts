import { describe, expect, it } from 'vitest';
import { LARGEST_DECIMAL, readEngineDecimal, type DecimalReading } from './decimal';
import { engineDriverPath, runEngine } from './engine.testkit.mjs';

const kept = (text: string): DecimalReading => ({ kept: text });
const refused = (problem: 'notNumber' | 'tooLarge' | 'inexact'): DecimalReading => ({ problem });

// Texts at and around the edges of the engine's range and digits, and the shapes its reader
// takes or refuses, with what the workspace keeps of each.
const cases: [string, DecimalReading][] = [
  ['0', kept('0')],
  ['12.50', kept('12.50')],
  ['-12.5', kept('-12.5')],
  ['+7', kept('7')],
  ['5.', kept('5')],
  ['.5', kept('0.5')],
  ['-0.00', kept('-0.00')],
  ['007.10', kept('7.10')],
  [LARGEST_DECIMAL, kept(LARGEST_DECIMAL)],
  [`-${LARGEST_DECIMAL}`, kept(`-${LARGEST_DECIMAL}`)],
  [`000${LARGEST_DECIMAL}`, kept(LARGEST_DECIMAL)],
  [`${LARGEST_DECIMAL}.000`, kept(LARGEST_DECIMAL)],
  ['7.9228162514264337593543950335', kept('7.9228162514264337593543950335')],
  ['0.0000000000000000000000000001', kept('0.0000000000000000000000000001')],
  ['1.0000000000000000000000000000000000', kept('1.0000000000000000000000000000')],
  ['7.92281625142643375935439503350', kept('7.9228162514264337593543950335')],
  ['8.0000000000000000000000000000', kept('8.000000000000000000000000000')],
  // Each of these the engine would keep only rounded, or not at all.
  ['0.00000000000000000000000000001', refused('inexact')],
  ['1.000000000000000000000000000001', refused('inexact')],
  [`${LARGEST_DECIMAL}.4`, refused('inexact')],
  [`${LARGEST_DECIMAL}.5`, refused('inexact')],
  ['79228162514264337593543950334.5', refused('inexact')],
  ['7.9228162514264337593543950336', refused('inexact')],
  ['-0.' + '1'.repeat(40), refused('inexact')],
  ['79228162514264337593543950336', refused('tooLarge')],
  ['100000000000000000000000000000', refused('tooLarge')],
  ['', refused('notNumber')],
  ['.', refused('notNumber')],
  ['-', refused('notNumber')],
  ['1.2.3', refused('notNumber')],
  ['1,5', refused('notNumber')],
  ['1 000', refused('notNumber')],
  ['1e3', refused('notNumber')],
  ['١٢', refused('notNumber')],
  ['abc', refused('notNumber')],
];

/** A decimal text's value alone: no "+", leading or trailing zeros; "0" for any zero. */
function valueOf(text: string): string {
  const match = /^([+-]?)0*(\d*?)(?:\.(\d*?)0*)?$/.exec(text) as RegExpExecArray;
  const [whole, fraction] = [match[2], match[3] ?? ''];
  return whole === '' && fraction === '' ? '0' : `${match[1] === '-' ? '-' : ''}${whole}.${fraction}`;
}

describe('the decimals the workspace keeps', () => {
  it.each(cases)('%s: %j', (text, want) => {
    expect(readEngineDecimal(text)).toEqual(want);
  });

  // Held against the engine itself: a workspace holding each number is saved and loaded back.
  // What the form keeps comes back as that very text; what it refuses the engine would fail to
  // save or would bring back as another number.
  it.skipIf(engineDriverPath() === undefined)('agrees with the engine saving and loading each amount', () => {
    const numbers = cases.filter(([text]) => /^[+-]?\d*\.?\d*$/.test(text) && /\d/.test(text)).map(([text]) => text);
    const workspace = (amount: string) => ({
      environments: [],
      histories: [{ name: 'H', description: '', days: [{ date: '2025-03-07', transactions: [{ id: 0, mt: 'MT910', template: 'T', amount, fields: {} }] }] }],
      templates: [],
      parameters: [],
      settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
    });
    const answers = runEngine(numbers.flatMap((text) => [{ host: 'saveWorkspace', args: { workspace: workspace(text) } }, { host: 'loadWorkspace', args: null }]));
    // The file leaves a zero amount out: it reads back as zero.
    const amountLoaded = (load: { ok?: unknown }) =>
      (load.ok as { workspace: { histories: { days: { transactions: { amount?: string }[] }[] }[] } }).workspace.histories[0].days[0].transactions[0].amount ?? '0';
    numbers.forEach((text, i) => {
      const [save, load] = [answers[2 * i], answers[2 * i + 1]];
      const reading = readEngineDecimal(text);
      if ('kept' in reading) {
        expect(save, text).toHaveProperty('ok');
        const back = amountLoaded(load);
        if (valueOf(reading.kept) === '0') expect(valueOf(back), text).toBe('0');
        else expect(back, text).toBe(reading.kept);
      } else if ('ok' in save) {
        expect(valueOf(amountLoaded(load)), text).not.toBe(valueOf(text));
      }
    });
  }, 60_000);
});
