// The Transaction Generator's figures asked ahead. Its first show asks for the balances of its
// account's whole history: at 10,000 entries that means cutting 18 MB of day texts, sending the
// request and reading a 3 MB answer, several times what a later show costs, which finds the answer
// kept (lib/balances.ts). So once the application has started, and only in its idle moments, the
// page's first request is made ahead in the very form the page makes it. The page finds that
// answer only when its own request is the same text: a change made meanwhile is asked afresh,
// and a stale answer is never shown.
import { balancesAnswers, historyCuts, type BalancesRest } from '../../lib/balances';
import { callEngineText } from '../../lib/bridge';
import { parseJson, type RawJson } from '../../lib/json';
import type { UiStore } from '../../lib/store.svelte';
import type { Account, StatementRow } from '../../lib/types';
import { currencyOf, repairTarget, targetAccount } from './generator';

/** Runs `next` at the page's next idle moment. */
export type Idle = (next: () => void) => void;

/** How long an idle moment is waited for before the work runs anyway. */
const IDLE_WAIT_MS = 2000;

// Web views without idle callbacks (WebKitGTK) run each slice as a task of its own, as the change
// tracking warms its texts: whatever the user does waits at most for one slice.
const whenIdle: Idle = (next) => {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(() => next(), { timeout: IDLE_WAIT_MS });
  else setTimeout(next, 0);
};

/**
 * The `balances` request for `account`'s history as the page sends it; none without a history.
 * Read in an effect, it follows what the figures follow: the history, the templates, the first
 * statement number and the account's currency.
 */
export function balancesRequest(store: UiStore, account: Account | undefined): { history: RawJson; rest: BalancesRest } | undefined {
  const name = account?.history;
  const piece = account && name !== undefined ? store.historyArg(name) : undefined;
  if (!piece || name === undefined) return undefined;
  return {
    history: historyCuts(store, name).balances(name, piece.days),
    rest: { templates: $state.snapshot(store.ws.templates), statementStart: store.ws.settings.statementStart, currency: currencyOf(account) },
  };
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
 * The figures of the account the page would show first, asked in idle moments: the history's
 * days are cut a slice at a time, then the request is sent. Nobody waits for this answer, so it
 * does not hold back the automatic save as the page's own requests do. Stops as soon as the page
 * is shown (it then asks for itself); a failure is left to the page's own request to report.
 */
export async function prepareFirstShow(store: UiStore, idle: Idle = whenIdle): Promise<void> {
  const account = () => targetAccount(store.ws, repairTarget(store.ws, store.target));
  const shown = () => store.view === 'generator';
  await new Promise<void>((resolve) => idle(resolve));
  const name = account()?.history;
  const piece = name === undefined ? undefined : store.historyArg(name);
  if (!store.ready || shown() || name === undefined || !piece) return;
  if (!(await historyCuts(store, name).ahead(piece.days, shown, idle))) return;
  await new Promise<void>((resolve) => idle(resolve));
  // The target or the days may have changed meanwhile: the request is made of what is current.
  const request = shown() ? undefined : balancesRequest(store, account());
  if (!request) return;
  await askBalances(store, request, (args) => callEngineText('balances', args).then((text) => parseJson(text) as StatementRow[])).catch(
    () => undefined,
  );
}
