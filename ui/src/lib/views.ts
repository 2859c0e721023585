// The sidebar's table of views: group, label, icon and hint of every page of the interface.
// Only views whose page is built are listed (see pages/index.ts); the rest stay out of sight.

export interface ViewEntry {
  view: string;
  label: string;
  icon: string;
  hint?: string;
}

export interface ViewGroup {
  title: string;
  items: ViewEntry[];
}

export const sidebarGroups: ViewGroup[] = [
  {
    title: 'Design',
    items: [
      { view: 'data', label: 'Data Designer', icon: 'data', hint: 'Environments, users and their accounts' },
      { view: 'histories', label: 'Account Histories', icon: 'history', hint: 'Day-by-day confirmations and statements' },
      { view: 'templates', label: 'Templates', icon: 'template', hint: 'Which fields each message carries' },
    ],
  },
  {
    title: 'Generate',
    items: [
      { view: 'generator', label: 'Transaction Generator', icon: 'generator', hint: 'One account’s history, message by message' },
      { view: 'editor', label: 'Message Editor', icon: 'editor', hint: 'One-off messages with linked fields' },
      { view: 'library', label: 'Message Library', icon: 'library', hint: '68 sample messages, checked against the standard' },
    ],
  },
  {
    title: 'Check',
    items: [{ view: 'validator', label: 'Validator', icon: 'validator', hint: 'Check any MT900–MT950 against SR 2025' }],
  },
  {
    title: 'Tools',
    items: [
      { view: 'parameters', label: 'Parameters', icon: 'parameters', hint: 'CSV columns, sequences and lists for expressions' },
      { view: 'regex', label: 'Regex Test Bed', icon: 'regex', hint: 'Try a value pattern' },
      { view: 'converter', label: 'MT ↔ XML', icon: 'converter', hint: 'Convert to and from Dastrel XML' },
    ],
  },
];

export const settingsEntry: ViewEntry = { view: 'settings', label: 'Settings', icon: 'settings' };

/** The groups with only the views in `built`; groups left empty are dropped. */
export function visibleGroups(built: ReadonlySet<string>): ViewGroup[] {
  return sidebarGroups
    .map((group) => ({ ...group, items: group.items.filter((item) => built.has(item.view)) }))
    .filter((group) => group.items.length > 0);
}

/** The sidebar entry of a view, or the Settings entry for any other value. */
export function entryOf(view: string): ViewEntry {
  for (const group of sidebarGroups) {
    const found = group.items.find((item) => item.view === view);
    if (found) return found;
  }
  return settingsEntry;
}
