// Tests run in Node but load the interface's modules as the browser does, so that Svelte's
// client runtime (with its effects) is the one under test.
import type { Environment } from 'vitest/environments';

export default {
  name: 'node-client',
  viteEnvironment: 'client',
  setup() {
    return { teardown() {} };
  },
} satisfies Environment;
