// The icon set: 30 line drawings on a 16 x 16 grid, stroked in the current text colour. Each is
// one SVG path; a name outside the set draws nothing.
export const iconPaths = {
  data: 'M3 4c0-1.1 2.2-2 5-2s5 .9 5 2-2.2 2-5 2-5-.9-5-2zM3 4v8c0 1.1 2.2 2 5 2s5-.9 5-2V4M3 8c0 1.1 2.2 2 5 2s5-.9 5-2',
  history: 'M2.5 8a5.5 5.5 0 1 0 1.6-3.9M2.5 2.2v2.6h2.6M8 5v3.2l2.2 1.5',
  template: 'M4 1.8h5l3 3v9.4H4zM9 1.8v3h3M6 8h4M6 10.6h4',
  generator: 'M9.2 1.6 4 9h3.8l-1 5.4L12 7H8.2z',
  editor: 'M10.6 2.4l3 3L6 13H3v-3zM9 4l3 3',
  library: 'M2.5 2.5h3v11h-3zM6.5 2.5h3v11h-3zM10.6 3.2l2.7-.7 1.9 10.6-2.7.7z',
  validator: 'M8 1.6 13.2 3.6v3.9c0 3.1-2.2 5.5-5.2 6.9-3-1.4-5.2-3.8-5.2-6.9V3.6zM5.6 8l1.8 1.8 3.1-3.4',
  parameters: 'M2.5 4h11M2.5 8h11M2.5 12h11M5.5 2.6v2.8M10.5 6.6v2.8M7 10.6v2.8',
  regex: 'M11 1.8v6M8.4 3.3l5.2 3M8.4 6.3l5.2-3M3.4 12.2a1.1 1.1 0 1 0 2.2 0 1.1 1.1 0 1 0-2.2 0z',
  converter: 'M2.5 5.2h10.5L10.6 2.8M13.5 10.8H3l2.4 2.4',
  settings:
    'M8 5.6a2.4 2.4 0 1 0 0 4.8 2.4 2.4 0 1 0 0-4.8zM8 1.6v2M8 12.4v2M1.6 8h2M12.4 8h2M3.5 3.5l1.4 1.4M11.1 11.1l1.4 1.4M3.5 12.5l1.4-1.4M11.1 4.9l1.4-1.4',
  folder: 'M1.6 3.4h4.2l1.6 1.8h7v7.4H1.6z',
  user: 'M8 2.4a2.6 2.6 0 1 0 0 5.2 2.6 2.6 0 1 0 0-5.2zM2.8 13.6c.6-2.6 2.6-4 5.2-4s4.6 1.4 5.2 4',
  root: 'M6 1.8h4v3H6zM8 4.8v2.6M3.8 7.4h8.4M3.8 7.4v2.6M12.2 7.4v2.6M2.2 10h3.2v3H2.2zM10.6 10h3.2v3h-3.2z',
  plus: 'M8 3v10M3 8h10',
  minus: 'M3 8h10',
  open: 'M1.6 13V3.4h4l1.6 1.6h5.4v2.2M1.6 13l2-5.8h10.8l-2 5.8z',
  save: 'M8 1.8v8M4.6 6.6 8 10l3.4-3.4M2.4 10.8v2.8h11.2v-2.8',
  play: 'M5 2.8v10.4L13.2 8z',
  copy: 'M5.6 5.6h7.8v7.8H5.6zM10.4 5.6V2.6H2.6v7.8h3',
  chev: 'M6 3.6 10.4 8 6 12.4',
  link: 'M6.8 9.2a3 3 0 0 0 4.3 0l2-2a3 3 0 0 0-4.3-4.3l-.8.8M9.2 6.8a3 3 0 0 0-4.3 0l-2 2a3 3 0 0 0 4.3 4.3l.8-.8',
  warn: 'M8 2 14.4 13.4H1.6zM8 6.4v3.4M8 11.8v.1',
  check: 'M3 8.4l3 3 7-7',
  x: 'M4 4l8 8M12 4l-8 8',
  reveal: 'M7 2.4a4.6 4.6 0 1 0 0 9.2 4.6 4.6 0 1 0 0-9.2zM10.3 10.3l3.8 3.8',
  refresh: 'M13.5 8a5.5 5.5 0 1 1-1.6-3.9M13.5 2.2v2.6h-2.6',
  next: 'M2.8 8h10.4M9.2 4l4 4-4 4',
  up: 'M8 13.2V2.8M4 6.8l4-4 4 4',
  down: 'M8 2.8v10.4M4 9.2l4 4 4-4',
} as const;

export type IconName = keyof typeof iconPaths;

export function iconPath(name: string): string {
  return Object.hasOwn(iconPaths, name) ? iconPaths[name as IconName] : '';
}
