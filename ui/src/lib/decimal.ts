// The decimal range the engine's workspace reader takes, mirrored so that no form hands the
// workspace an amount it could not read back: one such amount makes every later save fail.
// The engine keeps a decimal as a 96-bit coefficient with up to 28 decimals; a longer fraction is
// rounded half away from zero to the decimals that fit, so only the integer part can overflow.

/** 2^96 − 1: the largest magnitude the engine's decimals hold. */
export const LARGEST_DECIMAL = '79228162514264337593543950335';
const LARGEST = BigInt(LARGEST_DECIMAL);

/**
 * True when the engine reads this plain decimal text (optional sign, digits, at most one point,
 * digits on at least one side): the integer part, rounded half away from zero by the first
 * fraction digit as the engine rounds when no decimal fits, stays within 2^96 − 1.
 */
export function fitsEngineDecimal(text: string): boolean {
  const match = /^[+-]?(\d*)(?:\.(\d*))?$/.exec(text);
  if (!match || (match[1] === '' && (match[2] ?? '') === '')) return false;
  const whole = match[1].replace(/^0+/, '');
  // More digits than the largest value has cannot fit whatever they are (and are not read).
  if (whole.length > LARGEST_DECIMAL.length) return false;
  const roundsUp = (match[2] ?? '')[0] >= '5';
  return BigInt(whole || '0') + (roundsUp ? 1n : 0n) <= LARGEST;
}

/** The reason a form gives for an amount beyond that range. */
export function tooLargeReason(label: string): string {
  return `${label} is too large: at most 79,228,162,514,264,337,593,543,950,335 either way.`;
}
