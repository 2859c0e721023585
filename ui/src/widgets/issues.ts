// How one validation finding reads in the shared issue list.
import type { Issue } from '../lib/types';

export const NO_ISSUES_TEXT = 'No issues: the message follows the SR 2025 format, structure and network rules.';
export const CODE_TIP = 'Network validation error code / rule';

/**
 * The lines of a long issue list drawn at a time (lib/draw-ahead): a few views' height of them.
 * A statement of hundreds of lines can have a finding on each, and each render of it updates
 * every line drawn.
 */
export const ISSUES_STEP = 40;

export function severityWord(issue: Pick<Issue, 'severity'>): string {
  return issue.severity === 'error' ? 'Error' : 'Warning';
}

/** The tag between colons (":61:"), or nothing for a finding without a tag. */
export function tagLabel(issue: Pick<Issue, 'tag'>): string {
  return issue.tag ? `:${issue.tag}:` : '';
}

/** "1 error", "2 errors": a count with its noun, the plural unless the count is 1. */
export function counted(count: number, noun: string): string {
  return `${count} ${noun}${count === 1 ? '' : 's'}`;
}

export interface PreviewBadge {
  kind: 'err' | 'warn' | 'ok';
  text: string;
}

/** The badges of a preview: its errors (or "valid"), then its warnings when it has any. */
export function previewBadges(issues: readonly Issue[]): PreviewBadge[] {
  const errors = issues.filter((issue) => issue.severity === 'error').length;
  const warnings = issues.length - errors;
  const badges: PreviewBadge[] = [errors > 0 ? { kind: 'err', text: counted(errors, 'error') } : { kind: 'ok', text: 'valid' }];
  if (warnings > 0) badges.push({ kind: 'warn', text: counted(warnings, 'warning') });
  return badges;
}
