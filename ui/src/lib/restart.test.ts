import { describe, expect, it } from 'vitest';
import { restartNotice } from './restart';

describe('restartNotice', () => {
  it.each([
    ['?restarted=crashed', 'its web process crashed'],
    ['?restarted=memory', 'its web process ran out of memory'],
    ['?restarted=ended', 'its web process was ended'],
    // A reason this page does not know still gets a notice, never the text of the address.
    ['?restarted=%3Cb%3E', 'its web process was ended'],
    ['?restarted=toString', 'its web process was ended'],
    ['?restarted=', 'its web process was ended'],
    ['?x=1&restarted=crashed', 'its web process crashed'],
  ])('%s says the cause and what may be lost', (search, cause) => {
    const notice = restartNotice(search) ?? '';
    expect(notice).toContain(cause);
    expect(notice).toContain('as last saved');
    expect(notice).toContain('Message Editor');
  });

  it.each(['', '?', '?restart=crashed', '?Restarted=crashed'])('%j is a first start', (search) => {
    expect(restartNotice(search)).toBeUndefined();
  });
});
