// The generation report's texts: its heading, the file names and checks of its table, and how
// each finding reads under a message.
import { countLabel } from '../lib/format';
import { errorCount } from '../lib/generation';
import type { Generated, GenerationReport, Issue } from '../lib/types';
import { counted } from '../widgets/issues';

export function reportHeading(report: Pick<GenerationReport, 'written'>): string {
  return report.written > 0 ? `${countLabel(report.written, 'message')} generated` : 'Nothing generated';
}

export function invalidLine(report: Pick<GenerationReport, 'invalid'>): string | undefined {
  if (report.invalid <= 0) return undefined;
  return `${countLabel(report.invalid, 'message')} did not pass validation; they are listed with their issues below.`;
}

/** The file's own name: the path's last segment. */
export function fileName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/** The Check column: the number of errors (warnings do not count), else "valid". */
export function checkBadge(message: Pick<Generated, 'issues'>): { kind: 'err' | 'ok'; text: string } {
  const errors = errorCount(message.issues);
  return errors > 0 ? { kind: 'err', text: counted(errors, 'error') } : { kind: 'ok', text: 'valid' };
}

/** ":20: message" for a finding on a field, the message alone otherwise. */
export function issueLine(issue: Pick<Issue, 'tag' | 'message'>): string {
  return issue.tag ? `:${issue.tag}: ${issue.message}` : issue.message;
}
