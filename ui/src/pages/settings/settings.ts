// The Settings page's rules: the ranges of the whole numbers it takes, the
// folder "Show in Folder" reveals, the texts that name the data folder and the version, and the
// workspace copy a user saves.
import { FULL_PATH_HINT, isRelativeFolder } from '../../lib/generation';
import { stringifyJson } from '../../lib/json';
import type { Workspace } from '../../lib/types';
import type { WholeRange } from '../../widgets/whole-number';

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
