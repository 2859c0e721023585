/** The built engine driver, or undefined when the application is not built. */
export function engineDriverPath(): string | undefined;
/** The driver's answers to the requests, in order: {"ok": value} or {"error": text}. */
export function runEngine(requests: readonly object[]): { ok?: unknown; error?: string }[];
/** The same with requests and answers as JSON texts (64-bit integers kept digit for digit). */
export function runEngineLines(lines: readonly string[]): string[];
