import { describe, expect, it } from 'vitest';
import { fitsEngineDecimal, LARGEST_DECIMAL } from './decimal';
import { engineDriverPath, runEngine } from './engine.testkit.mjs';

// Texts at and around the edge of the engine's range, and the shapes its reader takes or refuses.
const cases: [string, boolean][] = [
  ['0', true],
  ['12.50', true],
  ['-12.5', true],
  ['+7', true],
  ['5.', true],
  ['.5', true],
  ['-0.00', true],
  [LARGEST_DECIMAL, true],
  [`-${LARGEST_DECIMAL}`, true],
  [`000${LARGEST_DECIMAL}`, true],
  [`${LARGEST_DECIMAL}.4999`, true],
  [`${LARGEST_DECIMAL}.5`, false],
  ['79228162514264337593543950334.5', true],
  ['79228162514264337593543950336', false],
  ['100000000000000000000000000000', false],
  ['99999999999999999999999999999', false],
  ['0.' + '1'.repeat(40), true],
  ['1234567890.' + '9'.repeat(35), true],
  ['', false],
  ['.', false],
  ['-', false],
  ['1.2.3', false],
  ['1,5', false],
  ['1 000', false],
  ['abc', false],
];

describe('the engine decimal range', () => {
  it.each(cases)('%s fits: %s', (text, fits) => {
    expect(fitsEngineDecimal(text)).toBe(fits);
  });

  // The mirror must say what the engine's workspace reader says, for every case above.
  it.skipIf(engineDriverPath() === undefined)('agrees with the engine saving a workspace that holds each amount', () => {
    const workspace = (amount: string) => ({
      environments: [],
      histories: [{ name: 'H', description: '', days: [{ date: '2025-03-07', transactions: [{ id: 0, mt: 'MT910', template: 'T', amount, fields: {} }] }] }],
      templates: [],
      parameters: [],
      settings: { outputFolder: '', statementStart: 1, seed: 2012, trailer: false, padSequence: false },
    });
    const answers = runEngine(cases.map(([text]) => ({ host: 'saveWorkspace', args: { workspace: workspace(text) } })));
    expect(answers.map((answer) => 'ok' in answer)).toEqual(cases.map(([text]) => fitsEngineDecimal(text)));
  }, 60_000);
});
