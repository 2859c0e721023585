// The tools page's rules: which of its two modes a view shows (the Regex Test Bed or MT ↔ XML),
// the test bed's presets, first pattern and count, and the count a "Generate" sends.

export type ToolMode = 'regex' | 'converter';

export function modeOf(view: string): ToolMode {
  return view === 'converter' ? 'converter' : 'regex';
}

export interface Preset {
  label: string;
  pattern: string;
}

export const presets: readonly Preset[] = [
  { label: 'Reference (20)', pattern: 'MF[A-Za-z0-9]{12}' },
  { label: 'Time HHMM', pattern: '([01][0-9]|2[0-3])[0-5][0-9]' },
  { label: 'UK sort code party', pattern: '//SC[0-9]{6}' },
  { label: 'GB test BIC', pattern: '[A-Z]{4}GB2[A-Z0-9](XXX)?' },
  { label: 'Amount', pattern: '[1-9][0-9]{2,5},[0-9]{2}' },
  { label: 'Narrative words', pattern: '([A-Z]{2,6} ){3}[A-Z]{2,6}' },
];

export const firstPattern = presets[0].pattern;
export const firstCount = '10';
/** The engine's own cap on a samples request (a shell test holds the two together). */
export const MAX_COUNT = 1000;

/** How long the test bed waits for a pause in typing before it asks for samples again. */
export const SAMPLES_PAUSE_MS = 200;

/**
 * The `count` of a samples request from the Count input: a whole number from 1, at most
 * MAX_COUNT; nothing for an emptied or invalid input, so the engine answers its default.
 */
export function countArgument(text: string): number | undefined {
  const trimmed = text.trim();
  if (!/^\+?\d+$/.test(trimmed)) return undefined;
  const value = BigInt(trimmed);
  if (value < 1n) return undefined;
  return value > BigInt(MAX_COUNT) ? MAX_COUNT : Number(value);
}

export const COUNT_REASON = `Count: a whole number from 1 to ${MAX_COUNT}.`;

/**
 * Why "Generate" is refused for the typed count: anything but an empty input (the engine's
 * default) or a whole number from 1 up (above MAX_COUNT the engine gives MAX_COUNT).
 */
export function countProblem(text: string): string | undefined {
  return text.trim() === '' || countArgument(text) !== undefined ? undefined : COUNT_REASON;
}

/** "Open in editor" needs a FIN text to hand over. */
export function canOpenInEditor(fin: string): boolean {
  return fin !== '';
}
