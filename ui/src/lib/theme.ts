// The appearance choice: "system", "light" or "dark". Local storage holds "light" or "dark"
// under the key "theme" ("system" is the key's absence); the page root's data-theme attribute
// selects the colour scheme (without it the system's preference holds), and the native window
// follows the same choice.
import { setWindowTheme } from './dialogs';

export type Theme = 'system' | 'light' | 'dark';
const KEY = 'theme';

export function readTheme(): Theme {
  try {
    const stored = localStorage.getItem(KEY);
    return stored === 'light' || stored === 'dark' ? stored : 'system';
  } catch {
    return 'system';
  }
}

export function applyTheme(choice: Theme): void {
  const root = document.documentElement;
  if (choice === 'system') root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', choice);
  // Not awaited: the page's colours follow the choice whether or not the window does.
  setWindowTheme(choice === 'system' ? undefined : choice).catch(() => {});
}

export function setTheme(choice: Theme): void {
  try {
    if (choice === 'system') localStorage.removeItem(KEY);
    else localStorage.setItem(KEY, choice);
  } catch {
    // A storage failure leaves the choice for this session only.
  }
  applyTheme(choice);
}

/** Applies the stored theme now and whenever another view changes it; answers the stop. */
export function watchTheme(callback: (theme: Theme) => void): () => void {
  applyTheme(readTheme());
  const listener = (event: StorageEvent) => {
    if (event.key !== null && event.key !== KEY) return;
    const theme = readTheme();
    applyTheme(theme);
    callback(theme);
  };
  window.addEventListener('storage', listener);
  return () => window.removeEventListener('storage', listener);
}
