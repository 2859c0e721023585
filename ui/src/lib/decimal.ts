// The decimals the engine's workspace reader keeps, mirrored so that no form hands the workspace
// an amount it would change or could not read back: a changed amount is a figure the user never
// typed, and an unreadable one makes every later save fail.
// The engine keeps a decimal as a 96-bit coefficient with up to 28 decimals (the shell's
// interface-copies test holds the two limits below to the engine's). A longer fraction
// (more than 28 decimals, or more digits than the coefficient holds) is rounded to the decimals
// that fit, so a form takes an amount only when all it would lose that way are zeros.

/** 2^96 − 1: the largest magnitude the engine's decimals hold. */
export const LARGEST_DECIMAL = '79228162514264337593543950335';
const LARGEST = BigInt(LARGEST_DECIMAL);
/** The most decimals the engine's decimals keep. */
export const MOST_DECIMALS = 28;

/** What the workspace makes of a typed plain decimal. */
export type DecimalReading =
  /** The text the workspace writes for that very number (the engine's own spelling). */
  | { kept: string }
  /** No plain decimal; its whole part beyond the range; digits it could keep only by rounding. */
  | { problem: 'notNumber' | 'tooLarge' | 'inexact' };

/**
 * Reads a plain decimal text (optional sign, digits, at most one point, digits on at least one
 * side) as the engine's reader does, and gives the text the workspace keeps when that is the
 * same number. The reader gives up trailing decimals only as far as the coefficient needs, so
 * zeros past 28 decimals, or past what the coefficient holds, are dropped and the rest kept.
 */
export function readEngineDecimal(text: string): DecimalReading {
  const match = /^([+-]?)(\d*)(?:\.(\d*))?$/.exec(text);
  if (!match || (match[2] === '' && (match[3] ?? '') === '')) return { problem: 'notNumber' };
  const whole = match[2].replace(/^0+/, '');
  const fraction = match[3] ?? '';
  // More digits than the largest value has cannot fit whatever they are (and are not read).
  if (whole.length > LARGEST_DECIMAL.length || BigInt(whole || '0') > LARGEST) return { problem: 'tooLarge' };
  const significant = fraction.replace(/0+$/, '');
  const fits = (decimals: string) => decimals.length <= MOST_DECIMALS && BigInt((whole + decimals) || '0') <= LARGEST;
  if (!fits(significant)) return { problem: 'inexact' };
  let scale = Math.min(fraction.length, MOST_DECIMALS);
  while (!fits(fraction.slice(0, scale))) scale--;
  const decimals = fraction.slice(0, scale);
  return { kept: `${match[1] === '-' ? '-' : ''}${whole || '0'}${decimals === '' ? '' : '.' + decimals}` };
}

/** The reason a form gives for an amount beyond that range. */
export function tooLargeReason(label: string): string {
  return `${label} is too large: at most 79,228,162,514,264,337,593,543,950,335 either way.`;
}

/** The reason a form gives for an amount the workspace could keep only rounded. */
export function inexactReason(label: string): string {
  return `${label} has more digits than the workspace keeps exactly: at most ${MOST_DECIMALS} decimals, and its digits without the point at most ${LARGEST_DECIMAL}.`;
}

/** The reason a form gives for a text that is no amount. */
export function notNumberReason(label: string): string {
  return `${label} is not a number: type digits with at most one decimal point, as in 1234.56.`;
}

/** The reason for a reading's problem, in the words a form shows beside `label`. */
export function decimalReason(label: string, problem: 'notNumber' | 'tooLarge' | 'inexact'): string {
  if (problem === 'tooLarge') return tooLargeReason(label);
  if (problem === 'inexact') return inexactReason(label);
  return notNumberReason(label);
}
