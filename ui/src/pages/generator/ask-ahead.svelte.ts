// The Transaction Generator's figures asked ahead. Its first show asks for the balances of its
// account's whole history: at 10,000 entries that means cutting 18 MB of day texts, sending the
// request and reading a 3 MB answer, several times what a later show costs, which finds the answer
// kept (lib/balances.ts). So once the application has started, and only in its idle moments, the
// page's first request is made ahead in the very form the page makes it. The page finds that
// answer only when its own request is the same text: a change made meanwhile is asked afresh,
// and a stale answer is never shown.
import { SAVE_DELAY_MS } from '../../lib/autosave';
import { balancesAnswers, historyRequestArgs, type BalancesRest } from '../../lib/balances';
import { engineText } from '../../lib/commands';
import { idleMoment, whenIdle, type Idle } from '../../lib/idle';
import { stringifyJson, type RawJson } from '../../lib/json';
import type { UiStore } from '../../lib/store.svelte';
import type { Account, StatementRow } from '../../lib/types';
import { currencyOf, repairTarget, targetAccount } from './generator';

/** What a `balances` request carries besides the history, as the page sends it for `account`. */
function restOf(store: UiStore, account: Account): BalancesRest {
  return { templates: $state.snapshot(store.ws.templates), statementStart: store.ws.settings.statementStart, currency: currencyOf(account) };
}

/**
 * The `balances` request for `account`'s history as the page sends it; none without a history.
 * Read in an effect, it follows what the figures follow: the history, the templates, the first
 * statement number and the account's currency.
 */
export function balancesRequest(store: UiStore, account: Account | undefined): { history: RawJson; rest: BalancesRest } | undefined {
  const name = account?.history;
  const piece = account && name !== undefined ? store.historyArg(name) : undefined;
  if (!account || !piece || name === undefined) return undefined;
  return { history: historyRequestArgs(store, name).balances(name, piece.days), rest: restOf(store, account) };
}

/** Asks `balances` for `request`, or answers the kept answer to the same request. */
export function askBalances(
  store: UiStore,
  request: { history: RawJson; rest: BalancesRest },
  send: (args: Record<string, unknown>) => Promise<StatementRow[]>,
): Promise<StatementRow[]> {
  const { history, rest } = request;
  return balancesAnswers(store).ask(history, rest, () => send({ history, ...rest }));
}

/**
 * The figures of the account the page would show first, asked in idle moments. The days' texts
 * are the change tracking's own, the very ones the page's request is made of, each written now
 * where the tracking has not written it yet; they are cut a slice at a time. A cut is kept
 * against its text and serves the page for an equal text, so the page's first request finds
 * every day cut and the very same request answered; asked again after a change, only the days
 * it touched are written and cut anew. Nobody waits for this answer, so it does not hold back
 * the automatic save as the page's own requests do, and it is read only once the page wants it.
 * Stops when the days change or the page is shown (it then asks for itself); a failure is left
 * to the page's own request to report.
 */
export async function prepareFirstShow(store: UiStore, idle: Idle = whenIdle): Promise<void> {
  const account = targetAccount(store.ws, repairTarget(store.ws, store.target));
  const name = account?.history;
  const history = store.findHistory(name);
  if (!store.ready || !account || name === undefined || !history) return;
  const days = store.days(history);
  const version = store.daysVersion(history);
  const texts: string[] = [];
  const stale = () =>
    store.view === 'generator' || store.findHistory(name) !== history || store.daysVersion(history) !== version || history.days !== days;
  const args = historyRequestArgs(store, name);
  if (!(await args.ahead(days.length, (i) => (texts[i] = store.dayText(history, days[i])), stale, idle))) return;
  await idleMoment(idle);
  // The target, the templates or the currency may have changed meanwhile: what goes besides
  // the history is read now.
  const now = targetAccount(store.ws, repairTarget(store.ws, store.target));
  if (stale() || !now || now.history !== name) return;
  const request = { history: args.balances(name, texts), rest: restOf(store, now) };
  await balancesAnswers(store).ahead(request.history, request.rest, () => engineText('balances', { history: request.history, ...request.rest }));
}

/**
 * How long what the figures follow must stay unchanged before they are asked ahead again: a
 * pause in the user's work, the one that starts an automatic save.
 */
export const STILL_MS = SAVE_DELAY_MS;
/** How often it is looked at meanwhile. */
export const LOOK_MS = 100;

/**
 * What the first show's figures follow, compared by identity and value. The templates are
 * compared by their text, written again only once the workspace has changed since (`templates`
 * keeps it for the revision it was written at): looked at ten times a second, a copy of them
 * each time would cost more than everything else here.
 */
function followed(store: UiStore, templates: (store: UiStore) => string): unknown[] {
  const account = targetAccount(store.ws, repairTarget(store.ws, store.target));
  const history = store.findHistory(account?.history);
  return [
    account?.history,
    history,
    history?.days,
    store.daysVersion(history),
    account && currencyOf(account),
    templates(store),
    store.ws.settings.statementStart,
  ];
}

/** The templates' text, written again only when the workspace's revision has moved on. */
function templatesText(): (store: UiStore) => string {
  let revision = -1;
  let text = '';
  return (store) => {
    if (store.revision !== revision) {
      revision = store.revision;
      text = stringifyJson($state.snapshot(store.ws.templates));
    }
    return text;
  };
}

const sameFollowed = (a: unknown[], b: unknown[]) => a.length === b.length && a.every((value, i) => Object.is(value, b[i]));

/**
 * Keeps the first show's figures asked ahead until the page is first shown: once after
 * start-up, and again whenever a change made them stale and everything they follow has then
 * stayed unchanged for `STILL_MS` (a change in the middle of the user's work costs nothing until
 * the user pauses, and then only the days it touched are written and cut again). Ends when the
 * page is shown, which then asks for itself, or the store is disposed.
 */
export async function keepFirstShowPrepared(
  store: UiStore,
  idle: Idle = whenIdle,
  wait: (ms: number) => Promise<void> = (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
): Promise<void> {
  const over = () => store.disposed || store.view === 'generator';
  const templates = templatesText();
  while (!over()) {
    const prepared = followed(store, templates);
    await prepareFirstShow(store, idle);
    let seen = prepared;
    let still = 0;
    for (;;) {
      await wait(LOOK_MS);
      if (over()) return;
      const now = followed(store, templates);
      if (sameFollowed(now, seen)) still += LOOK_MS;
      else still = 0;
      seen = now;
      if (still >= STILL_MS && !sameFollowed(now, prepared)) break;
    }
  }
}
