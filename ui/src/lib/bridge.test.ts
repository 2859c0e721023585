import { afterEach, describe, expect, it } from 'vitest';
import { callEngine, callHost, invoke, RawJson, setTransport } from './bridge';

describe('Bridge', () => {
  afterEach(() => setTransport(undefined));

  it('sends named arguments as JSON text and reads answers without loss', async () => {
    const sent: Array<[string, Record<string, string>]> = [];
    setTransport(async (command, payload) => {
      sent.push([command, payload]);
      return '{"ok":{"id":18446744073709551615,"n":1}}';
    });
    const answer = await callEngine('renderEntry', { seed: 18446744073709551615n, w: new RawJson('{"a":1}') });
    expect(answer).toEqual({ id: 18446744073709551615n, n: 1 });
    expect(sent).toEqual([['engine', { cmd: '"renderEntry"', args: '{"seed":18446744073709551615,"w":{"a":1}}' }]]);
    await callHost('loadWorkspace');
    expect(sent[1]).toEqual(['host', { cmd: '"loadWorkspace"', args: 'null' }]);
  });

  it('rejects with the plain error text, whatever form the failure takes', async () => {
    setTransport(async () => '{"error":"unknown command \\"Spec\\""}');
    await expect(callEngine('Spec')).rejects.toBe('unknown command "Spec"');
    setTransport(async () => {
      throw new Error('channel closed');
    });
    await expect(invoke('app_info')).rejects.toBe('channel closed');
    setTransport(async () => 'not json');
    await expect(invoke('app_info')).rejects.toMatch(/^the shell's answer could not be read/);
    setTransport(async () => '[1]');
    await expect(invoke('app_info')).rejects.toBe("the shell's answer could not be read");
  });

  it('outside the desktop shell says so instead of hanging', async () => {
    await expect(invoke('app_info')).rejects.toMatch(/shell is not available/);
  });
});
