// Texts that name something of the desktop the interface runs on. The shell runs on Linux, so
// the file manager is "the folder", the theme follows "the system", the key caps read Ctrl and a
// Cmd-click is a Ctrl-click. Every page takes such a text from here, never writes its own.

export const platformTexts = {
  showInFolder: 'Show in Folder',
  matchSystem: 'Match system',
  copyKey: 'Ctrl+C',
  pasteKey: 'Ctrl+V',
} as const;

/** True when a click asks to toggle (Ctrl on Linux; the Meta key is accepted as well). */
export function isToggleClick(event: { ctrlKey: boolean; metaKey: boolean }): boolean {
  return event.ctrlKey || event.metaKey;
}
