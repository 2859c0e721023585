import { afterEach, describe, expect, it } from 'vitest';
import { setTransport } from '../../lib/bridge';
import { stringifyJson } from '../../lib/json';
import { UiStore } from '../../lib/store.svelte';
import type { Workspace } from '../../lib/types';
import { libraryFindings, librarySamples, prepareFirstShow } from './ask-ahead';

const empty: Workspace = {
  format: 1,
  environments: [],
  histories: [],
  templates: [],
  parameters: [],
  settings: { outputFolder: '', statementStart: 1, seed: 1, trailer: false, padSequence: false },
};
const samples = [
  { name: '0001_a', mt: 'MT940', title: 'A', text: 'TEXT A' },
  { name: '0002_b', mt: 'MT900', title: 'B', text: 'TEXT B' },
];

/** A shell that answers the library's requests and notes each one. */
function shell(): string[] {
  const asked: string[] = [];
  setTransport(async (command, payload) => {
    const cmd = JSON.parse(payload.cmd ?? '""') as string;
    if (command === 'app_info') return stringifyJson({ ok: { dataDir: '/d', outputDir: '/o', version: '0' } });
    if (cmd === 'spec') return stringifyJson({ ok: { tags: [], messageTypes: [] } });
    if (cmd === 'loadWorkspace') return stringifyJson({ ok: { path: 'p', warning: null, workspace: empty } });
    if (cmd === 'library') return (asked.push('library'), stringifyJson({ ok: samples }));
    if (cmd === 'validate') {
      const { text } = JSON.parse(payload.args) as { text: string };
      asked.push(`validate ${text}`);
      return stringifyJson({ ok: [{ issues: [{ severity: 'warning', text: `about ${text}` }] }] });
    }
    return stringifyJson({ error: `unknown ${cmd}` });
  });
  return asked;
}

const idleNow = (next: () => void) => void setTimeout(next, 0);

describe('the first show of the Message Library, asked ahead', () => {
  let store: UiStore | undefined;
  afterEach(() => {
    store?.dispose();
    setTransport(undefined);
  });

  it.each<[string, string | undefined, string]>([
    ['the first sample', undefined, 'TEXT A'],
    ['the sample selected before', '0002_b', 'TEXT B'],
  ])('asks for the samples and the findings of %s, and the page then asks nothing', async (_name, selected, text) => {
    const asked = shell();
    store = new UiStore();
    await store.init();
    store.libraryName = selected;
    await prepareFirstShow(store, idleNow);
    expect(asked).toEqual(['library', `validate ${text}`]);
    expect(await librarySamples(store)).toEqual(samples);
    expect((await libraryFindings(store, text)).issues).toEqual([{ severity: 'warning', text: `about ${text}` }]);
    expect(asked).toHaveLength(2);
  });

  it('asks nothing while the page is shown or before the workspace is loaded', async () => {
    const asked = shell();
    await prepareFirstShow(new UiStore(), idleNow);
    store = new UiStore();
    await store.init();
    store.view = 'library';
    await prepareFirstShow(store, idleNow);
    expect(asked).toEqual([]);
  });
});
