// The Settings page's rules: which typed whole numbers and dates may reach the workspace, the
// folder "Show in Folder" reveals, the texts that name the data folder and the version, and the
// workspace copy a user saves.
import { FULL_PATH_HINT, isRelativeFolder } from '../../lib/generation';
import { stringifyJson } from '../../lib/json';
import type { Integer, Workspace } from '../../lib/types';

/** The largest whole number a number in the interface holds exactly: 2^53 − 1. */
export const MAX_WHOLE = Number.MAX_SAFE_INTEGER;

/** The range of a whole-number field, as BigInts so that 64-bit ends are exact. */
export interface WholeRange {
  min: bigint;
  max: bigint;
}

/** What a typed whole number gives: the value to store, or the reason shown beside the field. */
export type WholeReading = { value: Integer } | { reason: string };

/** Digits grouped by threes: "-9,223,372,036,854,775,808". */
export function groupedWhole(value: bigint): string {
  return String(value).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

/**
 * The whole typed text read as one whole number within the range (optional sign, ASCII digits,
 * space around), or why it is not. Nothing shorter is ever taken: "1.5" is no 1 and "100000" is
 * judged whole, never as the 10000 typed on the way. A value within ±(2^53 − 1) is a number,
 * beyond that a BigInt, so that every 64-bit value reaches the workspace digit for digit.
 */
export function readWholeNumber(text: string, name: string, range: WholeRange): WholeReading {
  const trimmed = text.trim();
  const span = `from ${groupedWhole(range.min)} to ${groupedWhole(range.max)}`;
  if (trimmed === '') return { reason: `${name}: type a whole number ${span}.` };
  if (!/^[+-]?[0-9]+$/.test(trimmed)) return { reason: `${name}: not a whole number; type digits only, ${span}.` };
  const value = BigInt(trimmed);
  if (value < range.min) return { reason: `${name}: at least ${groupedWhole(range.min)}.` };
  if (value > range.max) return { reason: `${name}: at most ${groupedWhole(range.max)}.` };
  return { value: value >= BigInt(-MAX_WHOLE) && value <= BigInt(MAX_WHOLE) ? Number(value) : value };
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

/** The ranges of the generation settings a user types; a seed is any unsigned 64-bit value. */
export const statementStartRange: WholeRange = { min: 1n, max: 99999n };
export const seedRange: WholeRange = { min: 0n, max: 2n ** 64n - 1n };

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
