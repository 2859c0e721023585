// Native dialogs and system services every page shares. They reach the shell's dialog, opener
// and window services through the bridge; the clipboard is the web view's own.
import { invoke } from './bridge';

export interface FileFilter {
  name: string;
  extensions: string[];
}

export const messageFileFilters: FileFilter[] = [
  { name: 'SWIFT messages', extensions: ['txt', 'fin', 'mt', 'xml', 'out', 'dat'] },
  { name: 'All files', extensions: ['*'] },
];
export const csvFileFilters: FileFilter[] = [{ name: 'CSV', extensions: ['csv', 'txt'] }];
export const workspaceFileFilters: FileFilter[] = [{ name: 'Quorvane workspace', extensions: ['quorvane', 'json'] }];

/** One file's path, or undefined when cancelled. */
export async function pickFile(title: string, filters: FileFilter[] = []): Promise<string | undefined> {
  const answer = await invoke<string | null>('dialog.open', { title, filters, multiple: false, directory: false });
  return typeof answer === 'string' ? answer : undefined;
}

/** The chosen paths; an empty list when cancelled, never undefined. */
export async function pickFiles(title: string, filters: FileFilter[] = []): Promise<string[]> {
  const answer = await invoke<string | string[] | null>('dialog.open', { title, filters, multiple: true, directory: false });
  if (Array.isArray(answer)) return answer;
  return typeof answer === 'string' ? [answer] : [];
}

export async function pickFolder(title: string, start?: string): Promise<string | undefined> {
  const answer = await invoke<string | null>('dialog.open', { title, directory: true, multiple: false, defaultPath: start ?? null });
  return typeof answer === 'string' ? answer : undefined;
}

export async function pickSavePath(title: string, suggested?: string, filters: FileFilter[] = []): Promise<string | undefined> {
  const answer = await invoke<string | null>('dialog.save', { title, defaultPath: suggested ?? null, filters });
  return typeof answer === 'string' ? answer : undefined;
}

/** True only when the user chooses Yes in a native warning box with Yes and No. */
export async function askYesNo(message: string, title = 'Quorvane'): Promise<boolean> {
  const answer = await invoke<boolean>('dialog.message', { message, title, kind: 'warning', buttons: 'yesNo' });
  return answer === true;
}

export function revealPath(path: string): Promise<void> {
  return invoke<void>('opener.revealPath', { path });
}

export function openLink(url: string): Promise<void> {
  return invoke<void>('opener.openUrl', { url });
}

export function copyText(text: string): Promise<void> {
  return navigator.clipboard.writeText(text);
}

/** Sets the native window's theme; undefined follows the system again. */
export function setWindowTheme(theme: 'light' | 'dark' | undefined): Promise<void> {
  return invoke<void>('window.setTheme', { theme: theme ?? null });
}
