// The Message Library's first show asked ahead: once the application has started, in its idle
// moments, the samples and the findings of the sample the page selects first are asked and kept
// (see `LibraryAnswers`), so that the first show paints as a later one does, with no request.
import { engine, engineText, type EngineCommand, type EngineCommands } from '../../lib/commands';
import { idleMoment, whenIdle, type Idle } from '../../lib/idle';
import { parseJson } from '../../lib/json';
import type { UiStore } from '../../lib/store.svelte';
import type { Validated } from '../../lib/types';
import { initialName, libraryAnswers, type Checked, type LibraryEntry } from './library';

/** The engine's samples, kept for the store (`send` as the page sends; the default asks the engine). */
export function librarySamples(
  store: UiStore,
  send: () => Promise<LibraryEntry[]> = () => engine('library'),
): Promise<LibraryEntry[]> {
  return libraryAnswers(store).list(send);
}

/** The findings of `text`, kept for the store. */
export function libraryFindings(
  store: UiStore,
  text: string,
  send: (text: string) => Promise<Validated[]> = (wanted) => engine('validate', { text: wanted }),
): Promise<Checked> {
  return libraryAnswers(store).findings(text, () => send(text).then((answer) => ({ text, issues: answer[0]?.issues })));
}

/**
 * Asks ahead, in idle moments, what the page's first show asks. Nobody waits for these answers,
 * so they do not hold back the automatic save as the page's own requests do. Stops when the page
 * is shown (it then asks for itself); a failure is left to the page's own request to report.
 */
export async function prepareFirstShow(store: UiStore, idle: Idle = whenIdle): Promise<void> {
  const shown = () => !store.ready || store.view === 'library';
  const unheld = <K extends EngineCommand>(cmd: K, ...args: EngineCommands[K]['args'] extends undefined ? [] : [EngineCommands[K]['args']]) =>
    engineText<K>(cmd, ...(args as never)).then((text) => parseJson(text) as EngineCommands[K]['answer']);
  try {
    await idleMoment(idle);
    if (shown()) return;
    const entries = await librarySamples(store, () => unheld('library'));
    await idleMoment(idle);
    const first = entries.find((entry) => entry.name === initialName(entries, store.libraryName));
    if (shown() || first === undefined) return;
    await libraryFindings(store, first.text, (text) => unheld('validate', { text }));
  } catch {
    // The page asks again when it is shown, and says why it failed.
  }
}
