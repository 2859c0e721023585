import { describe, expect, it } from 'vitest';
import { buildReport } from '../lib/generation';
import type { Generated, Issue } from '../lib/types';
import { checkBadge, fileName, invalidLine, issueLine, reportHeading } from './report';

const issue = (severity: Issue['severity'], tag = '20'): Issue => ({ severity, field: 1, tag, message: 'bad' });
const message = (issues: Issue[]): Generated => ({
  environment: 'E', user: 'U', account: 'B/1', id: 1, date: '2024-01-02', mt: 'MT900', template: 'T',
  path: 'E/U/B_1_MT900_1.txt', fin: 'x', issues,
});

describe('generation report', () => {
  it('counts written files and messages with errors; warnings alone are valid', () => {
    const result = { messages: [message([]), message([issue('warning')]), message([issue('error'), issue('error')])], notes: [] };
    const report = buildReport(result, '/out', 3);
    expect([report.written, report.invalid]).toEqual([3, 1]);
    expect(reportHeading(report)).toBe('3 messages generated');
    expect(invalidLine(report)).toBe('1 message did not pass validation; they are listed with their issues below.');
    expect(result.messages.map((m) => checkBadge(m).text)).toEqual(['valid', 'valid', '2 errors']);
  });

  it.each([
    [0, 'Nothing generated'],
    [1, '1 message generated'],
    [1234, '1,234 messages generated'],
  ])('heads a report of %i files with "%s"', (written, want) => {
    expect(reportHeading({ written })).toBe(want);
  });

  it('reads files and findings as the report shows them', () => {
    expect(fileName('UAT/ann/B_1_MT900_3.txt')).toBe('B_1_MT900_3.txt');
    expect(fileName('flat.txt')).toBe('flat.txt');
    expect(issueLine(issue('error', '20'))).toBe(':20: bad');
    expect(issueLine(issue('error', ''))).toBe('bad');
    expect(invalidLine({ invalid: 0 })).toBeUndefined();
  });
});
