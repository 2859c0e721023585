// The Settings page's rules: which typed whole numbers and dates may reach the workspace, the
// folder "Show in Folder" reveals, the texts that name the data folder and the version, and the
// workspace copy a user saves.
import { FULL_PATH_HINT, isRelativeFolder } from '../../lib/generation';
import { stringifyJson } from '../../lib/json';
import type { Workspace } from '../../lib/types';

/** The largest whole number a number in the interface holds exactly: 2^53 − 1. */
export const MAX_WHOLE = Number.MAX_SAFE_INTEGER;

/**
 * A typed whole number within [min, max] (and within ±(2^53 − 1)), or undefined for anything
 * else: an empty or half-typed input, a fraction, a value out of range. Undefined means the
 * field keeps its last valid value.
 */
export function wholeNumberInput(text: string, min: number, max: number): number | undefined {
  const trimmed = text.trim();
  if (!/^[+-]?\d+$/.test(trimmed)) return undefined;
  const value = BigInt(trimmed);
  const low = BigInt(Math.max(min, -MAX_WHOLE));
  const high = BigInt(Math.min(max, MAX_WHOLE));
  if (value < low || value > high) return undefined;
  return Number(value);
}

/**
 * A date from a date input (yyyy-mm-dd) when it is a real calendar date within 0000-01-01 …
 * 9999-12-31, else undefined (the field keeps its last valid date).
 */
export function dateInput(text: string): string | undefined {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text.trim());
  if (!match) return undefined;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (month < 1 || month > 12 || day < 1) return undefined;
  const at = new Date(0);
  at.setUTCFullYear(year, month - 1, day);
  if (at.getUTCFullYear() !== year || at.getUTCMonth() !== month - 1 || at.getUTCDate() !== day) return undefined;
  return `${match[1]}-${match[2]}-${match[3]}`;
}

/** The ranges of the generation settings a user types. */
export const statementStartRange = { min: 1, max: 99999 } as const;
export const seedRange = { min: 0, max: MAX_WHOLE } as const;

/** The folder generation writes to: the setting, or the default folder when it is blank. */
export function folderInUse(setting: string, defaultFolder: string): string {
  return setting.trim() === '' ? defaultFolder : setting;
}

/** The pause in typing after which the output folder is checked. */
export const FOLDER_CHECK_MS = 300;

/** The host's answer on whether generation could write into a folder: its failure text, or none. */
export interface FolderCheck {
  folder: string;
  problem: string | undefined;
}

/**
 * What is wrong with the output folder as typed, shown beside it: a relative folder at once; a
 * folder generation could not write into once the host has checked that very text (an answer for
 * an earlier text is not shown).
 */
export function outputFolderProblem(folder: string, checked: FolderCheck | undefined): string | undefined {
  if (isRelativeFolder(folder)) return FULL_PATH_HINT;
  return checked?.folder === folder ? checked.problem : undefined;
}

/** The folder that holds a path; undefined at the root or for a bare relative name. */
export function parentFolder(path: string): string | undefined {
  const trimmed = path.length > 1 ? path.replace(/\/+$/, '') : path;
  const at = trimmed.lastIndexOf('/');
  if (at < 0 || trimmed === '/') return undefined;
  return at === 0 ? '/' : trimmed.slice(0, at);
}

/** True when a read failed because the path is not there (as opposed to being no file). */
export function isMissingPathError(error: string): boolean {
  return /: (No such file or directory|Not a directory)$/.test(error);
}

/**
 * The folder "Show in Folder" reveals: the folder in use, or, while it does not exist yet, its
 * nearest existing parent. `exists` answers whether a path is there. Never an empty path.
 */
export async function folderToReveal(
  setting: string,
  defaultFolder: string,
  exists: (path: string) => Promise<boolean>,
): Promise<string> {
  const wanted = folderInUse(setting, defaultFolder);
  let path: string | undefined = wanted.length > 1 ? wanted.replace(/\/+$/, '') : wanted;
  while (path !== undefined && path !== '') {
    if (await exists(path)) return path;
    path = parentFolder(path);
  }
  return wanted === '' ? '/' : wanted;
}

/** The line under "Workspace"; without the data folder while it is not known. */
export function workspaceLine(dataDir: string | undefined): string {
  const where = dataDir === undefined ? '' : ` to ${dataDir}`;
  return `Everything here saves automatically${where}. A workspace file moves it between machines.`;
}

/** The text after the product name under "About". */
export function aboutText(version: string | undefined): string {
  return ` ${version ?? ''}: SWIFT MT900, MT910, MT940, MT942 and MT950 test messages, built from account histories that add up. A rebuild of Dastrel (2012).`;
}

/** A workspace copy as a user saves it: indented by two spaces, no final line break. */
export function workspaceCopyText(ws: Workspace): string {
  return stringifyJson(ws, 2);
}

export const resetQuestion =
  'Replace the workspace with the sample one? Environments, histories, templates and parameters you made will be lost unless you saved them.';

export function openQuestion(path: string): string {
  return `Replace the current workspace with ${path}?`;
}
