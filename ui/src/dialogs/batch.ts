// The Message generator dialog's rules: its starting values, the count a user types, the files a
// batch writes and how its result reads.
import { FULL_PATH_HINT, isRelativeFolder } from '../lib/generation';
import type { BatchResult } from '../lib/types';

export type { BatchMessage, BatchResult } from '../lib/types';

export type BatchFormat = 'txt' | 'xml';

export const SHOWN_NAMES = 8;
export const FILE_NAME_HINT = 'The file name is an expression too. Parameters move on after every message; one set to stop ends the run early.';

export function startingName(mt: string): string {
  return `${mt}_<!Param:Date>_<!RegEx>[0-9]{6}`;
}

/**
 * The folder a batch starts with: the output folder of the settings, or the default output folder
 * when the setting is blank (as everywhere else), joined with the message type.
 */
export function startingFolder(setting: string, defaultOutput: string, mt: string): string {
  const base = setting.trim() === '' ? defaultOutput : setting;
  return `${base.replace(/\/+$/, '')}/${mt}`;
}

/** A typed count: whole numbers from 1 up (a count above the engine's cap is sent as typed); else none. */
export function readCount(text: string): number | undefined {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return undefined;
  const count = Number(trimmed);
  if (!Number.isSafeInteger(count) || count < 1) return undefined;
  return count;
}

export const RELATIVE_FOLDER_REASON = `Output directory: ${FULL_PATH_HINT}`;

/** Why the typed output directory is refused: a relative path has no place a user could find. */
export function folderProblem(folder: string): string | undefined {
  return isRelativeFolder(folder) ? RELATIVE_FOLDER_REASON : undefined;
}

export function canGenerate(count: number | undefined, folder: string, running: boolean): boolean {
  return !running && count !== undefined && folder.trim() !== '' && folderProblem(folder) === undefined;
}

export interface BatchFile {
  path: string;
  text: string;
}

/** The files of a batch in its order; xml messages are converted one after another. */
export async function batchFiles(result: BatchResult, format: BatchFormat, toXml: (fin: string) => Promise<string>): Promise<BatchFile[]> {
  const files: BatchFile[] = [];
  for (const message of result.messages) {
    files.push({ path: `${message.name}.${format}`, text: format === 'xml' ? await toXml(message.fin) : message.fin });
  }
  return files;
}

/** The result's summary lines: the names shown (8 at most, then "…") and the failing count. */
export function resultSummary(result: BatchResult): { count: number; invalid?: string; names: string[] } {
  const invalid = result.messages.filter((message) => message.errors > 0).length;
  const names = result.messages.slice(0, SHOWN_NAMES).map((message) => message.name);
  if (result.messages.length > SHOWN_NAMES) names.push('…');
  return {
    count: result.messages.length,
    invalid: invalid > 0 ? `${invalid} of them do not pass validation (open one in the editor to see why).` : undefined,
    names,
  };
}

