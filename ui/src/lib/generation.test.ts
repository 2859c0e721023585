import { describe, expect, it } from 'vitest';
import { FULL_PATH_HINT, runGeneration, type RunSteps } from './generation';
import type { GenerateResult } from './types';

describe('a generation run', () => {
  // A relative output folder would be written below wherever the application was started: the
  // run is refused before the engine is asked, with the reason on the status line.
  it.each([
    ['relative-out', `Generation failed: Output folder: ${FULL_PATH_HINT}`, 0],
    ['./out', `Generation failed: Output folder: ${FULL_PATH_HINT}`, 0],
    ['/out', 'Generated 1 message into /out', 1],
    ['', 'Generated 1 message into /default', 1],
  ])('into %j: %s', async (folder, status, asked) => {
    let generated = 0;
    const steps: RunSteps = {
      generate: async () => {
        generated++;
        return { messages: [{ environment: 'E', user: 'u', account: 'B/1', id: 0, issues: [] }], notes: [] } as unknown as GenerateResult;
      },
      write: async () => ({ folder: folder || '/default', count: 1 }),
      outputFolder: () => folder,
      markUsed: () => {},
    };
    expect((await runGeneration(steps)).status).toBe(status);
    expect(generated).toBe(asked);
  });
});
