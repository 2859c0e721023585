// The Account Histories page's state and what its controls do with it: the history and day
// shown, the entry selection (which belongs to one day of one history), the clipboard, the open
// menu, prompt or dialog, the balances of the history read a day at a time, the quick statement's
// list of confirmations made ahead, and the CSV import and export. The page lays this out; the
// workspace and which history and day are shown stay in the store.
import { untrack } from 'svelte';
import { listConfirmationsAhead, type EntryResult } from '../../dialogs/quick';
import { accountCounts } from '../../lib/accounts';
import { SAVE_DELAY_MS } from '../../lib/autosave';
import { balancesAnswers, historyRequestArgs, type BalancesByDay } from '../../lib/balances';
import { engine, engineAwaitedText, host } from '../../lib/commands';
import { askYesNo, csvFileFilters, pickFile, pickSavePath } from '../../lib/dialogs';
import { TWO_DECIMAL_CURRENCY } from '../../lib/format';
import { FreshIds, historyIds } from '../../lib/generation';
import { LiveRequest } from '../../lib/live';
import type { UiStore } from '../../lib/store.svelte';
import type { HistoryDay, Integer, StatementRow, Transaction } from '../../lib/types';
import type { MenuPlace } from '../../widgets/menu';
import { emptySelection, selectionAt, type ScopedSelection } from '../../widgets/selection';
import { exportCsv, importCsv } from './csv';
import { copyEntries, moveEntries, pasteEntries, removeDay, removeSelectedEntries, todayUtc, type Clipboard } from './days';
import {
  addHistory,
  contextMenuState,
  currentDay,
  duplicateHistory,
  pressEntry,
  removeHistory,
  renameHistory,
  selectedEntries,
  sortedDays,
  type EntryPress,
  type KeyActions,
  type KeyState,
} from './histories';
import {
  applyEntryResult,
  confirmPrompt,
  editEntryDialog,
  newEntryDialog,
  startPrompt,
  type DayPrompt,
  type EntryDialog,
  type PromptKind,
} from './prompts';
import { BALANCES_PAUSE_MS, entryLayout, entryMenuItems, newMessageItems, sameBalances, selectionPlace, widestFigures, type BalancesKey } from './table';

/**
 * What the page uses of the store. The balances answers and request arguments that pages share
 * are kept for as long as the host lives (lib/balances.ts), so the page passes the store itself.
 */
export type HistoriesHost = Pick<
  UiStore,
  | 'ws'
  | 'spec'
  | 'history'
  | 'day'
  | 'revision'
  | 'editor'
  | 'findHistory'
  | 'days'
  | 'daysVersion'
  | 'historyArg'
  | 'changeDays'
  | 'setDays'
  | 'nextId'
  | 'accountsUsing'
  | 'say'
>;

export type OpenMenu = { kind: 'new' | 'context'; place: MenuPlace };

/**
 * Built while the page is set up: its effects run as long as the page does. `dispose` when the
 * page is torn down, so that no balances answer lands afterwards.
 */
export class HistoriesController {
  readonly history = $derived.by(() => this.store.findHistory(this.store.history));
  // The days are plain data: what shows them follows their version, which every change announces.
  readonly daysVersion = $derived.by(() => this.store.daysVersion(this.history));

  readonly days = $derived.by(() => (void this.daysVersion, sortedDays(this.history)));
  readonly dayCounts = $derived.by(() => (void this.daysVersion, new Map(this.days.map((d) => [d, d.transactions.length]))));
  readonly dayDate = $derived.by(() => (this.history ? (void this.daysVersion, currentDay(this.history, this.store.day)) : undefined));
  readonly day = $derived.by<HistoryDay | undefined>(() => this.store.days(this.history).find((d) => d.date === this.dayDate));
  readonly entries = $derived.by<Transaction[]>(() => (void this.daysVersion, this.day ? [...this.day.transactions] : []));
  readonly order = $derived.by(() => this.entries.map((entry) => entry.id));
  readonly dayIndex = $derived.by(() => this.days.findIndex((d) => d.date === this.dayDate));

  // The selection belongs to one day of one history: another day or history starts afresh.
  private readonly place = $derived.by(() => selectionPlace(this.history?.name, this.dayDate));
  private picked = $state.raw<ScopedSelection<Integer>>({ place: '', selection: emptySelection() });
  readonly selection = $derived.by(() => selectionAt(this.picked, this.place));
  readonly selectedIds = $derived.by(() => new Set(this.selection.keys.map(String)));
  readonly chosen = $derived.by(() => (void this.daysVersion, selectedEntries(this.day, this.selection.keys)));

  clipboard = $state.raw<Clipboard | undefined>(undefined);

  // How many accounts name each history, for the picker's labels. Counted apart from the days:
  // a change of a history's days puts a new list in its place, and the labels follow the list
  // for its length; counting a thousand accounts again then would cost a frame on every change.
  readonly accountCounts = $derived.by(() => accountCounts(this.store.ws));

  // ---- Balances ----
  // The latest answer, read a day at a time: the day shown, by entry id.
  private rows = $state.raw<{ history: string; answer?: BalancesByDay }>({ history: '' });
  private readonly shownAnswer = $derived.by(() =>
    this.rows.history === this.history?.name && this.dayDate !== undefined ? this.rows.answer : undefined,
  );
  readonly balanceRows = $derived.by<ReadonlyMap<string, StatementRow>>(() =>
    this.shownAnswer && this.dayDate !== undefined ? this.shownAnswer.day(this.dayDate) : new Map<string, StatementRow>(),
  );
  // The figure columns grow to their widest figure of the day, drawn or not, so that no figure
  // is cut and the columns keep their widths while the table scrolls.
  entriesWidth = $state(0);
  private readonly widest = $derived.by(() => widestFigures(this.entries.map((entry) => this.balanceRows.get(String(entry.id)))));
  readonly layout = $derived.by(() => entryLayout(this.entriesWidth, this.widest));
  private lastAsked: BalancesKey | undefined;
  private readonly balancesLive = new LiveRequest<{ name: string; answer: BalancesByDay }>(
    ({ name, answer }) => (this.rows = { history: name, answer }),
    (error) => {
      this.lastAsked = undefined;
      this.store.say(error);
    },
    BALANCES_PAUSE_MS,
  );

  // ---- Menus, prompts and dialogs ----
  prompt = $state<DayPrompt | undefined>(undefined);
  // Why the prompt's text was refused; cleared as the text changes.
  promptRefused = $state<string | undefined>(undefined);
  menu = $state.raw<OpenMenu | undefined>(undefined);
  dialog = $state.raw<EntryDialog | undefined>(undefined);

  readonly keyState = $derived.by<KeyState>(() => ({
    covered: !!(this.dialog || this.prompt || this.menu),
    selected: this.selection.keys.length,
    hasDay: this.dayDate !== undefined,
  }));
  readonly keyActions: KeyActions = {
    remove: () => void this.remove(),
    edit: () => this.basicEdit(),
    copy: () => this.copy(),
    paste: () => this.paste(),
    selectAll: () => this.select([...this.order]),
  };
  readonly newMenuItems = $derived.by(() => newMessageItems(this.store.spec, (mt) => this.openNew(mt)));
  readonly contextItems = $derived.by(() =>
    entryMenuItems(this.store.spec, contextMenuState(this.store.spec, this.chosen, this.clipboard?.entries.length ?? 0), {
      open: (mt) => this.openNew(mt),
      basicEdit: () => this.basicEdit(),
      advancedEdit: () => this.advancedEdit(),
      copy: () => this.copy(),
      paste: () => this.paste(),
      moveToDay: () => this.openPrompt('move'),
      move: (step) => this.move(step),
      remove: () => void this.remove(),
    }),
  );

  constructor(private readonly store: HistoriesHost) {
    // The current day is always one of the history's days while it has any.
    $effect(() => {
      void this.daysVersion;
      const day = currentDay(this.history, this.store.day);
      if (this.history && day !== this.store.day) this.store.day = day;
    });

    // A day of the answer that does not read shows no figures, and the status line says why.
    $effect(() => {
      void this.balanceRows;
      const failed = this.shownAnswer && this.dayDate !== undefined ? this.shownAnswer.failure(this.dayDate) : undefined;
      if (failed !== undefined) untrack(() => this.store.say(failed));
    });

    $effect(() => {
      void this.store.revision;
      const name = this.history?.name;
      untrack(() => {
        if (name === undefined) {
          this.balancesLive.cancel();
          return;
        }
        this.balancesLive.afterPause(() => this.requestBalances(name));
      });
    });

    // The quick statement dialog's list of the history's debits and credits, made ahead in idle
    // moments once the days have stayed unchanged for as long as the pause before a save.
    $effect(() => {
      const shown = this.history;
      const version = this.daysVersion;
      if (!shown) return;
      let stopped = false;
      const timer = setTimeout(
        () => void listConfirmationsAhead(this.store.spec, shown, version, () => stopped || this.store.daysVersion(shown) !== version),
        SAVE_DELAY_MS,
      );
      return () => {
        stopped = true;
        clearTimeout(timer);
      };
    });
  }

  /** For the page's teardown: no balances are asked or shown any more. */
  dispose(): void {
    this.balancesLive.dispose();
  }

  private requestBalances(name: string) {
    const piece = this.store.historyArg(name);
    if (!piece) return;
    const history = historyRequestArgs(this.store, name).balances(name, piece.days);
    const templates = $state.snapshot(this.store.ws.templates);
    const statementStart = this.store.ws.settings.statementStart;
    const key: BalancesKey = { history: history.text, templates: JSON.stringify(templates), statementStart: String(statementStart) };
    if (sameBalances(this.lastAsked, key)) return;
    this.lastAsked = key;
    const rest = { templates, statementStart, currency: TWO_DECIMAL_CURRENCY };
    void this.balancesLive.now(() =>
      balancesAnswers(this.store)
        .askByDay(history, rest, () => engineAwaitedText('balances', { history, ...rest }))
        .then((answer) => ({ name, answer })),
    );
  }

  select(keys: Integer[], anchor?: number): void {
    this.picked = { place: this.place, selection: { keys, anchor } };
  }

  openNew(mt: string): void {
    if (!this.history || !this.dayDate) return;
    this.menu = undefined;
    this.dialog = newEntryDialog(this.store.spec, mt, this.history, this.dayDate, this.chosen);
  }

  basicEdit(): void {
    if (!this.history || !this.dayDate || this.chosen.length !== 1) return;
    this.menu = undefined;
    this.dialog = editEntryDialog(this.store.spec, this.chosen[0], this.history, this.dayDate);
  }

  advancedEdit(): void {
    if (!this.history || this.chosen.length !== 1) return;
    this.store.editor.editEntry(this.history, this.chosen[0]);
  }

  /** Applies a dialog's result to the entry or day it was opened for. */
  applyResult(open: EntryDialog, result: EntryResult): void {
    this.dialog = undefined;
    const target = this.store.findHistory(open.history.name);
    if (!target) return;
    const shown = { history: this.history, day: this.dayDate };
    const applied = this.store.changeDays(target, (edit) =>
      applyEntryResult(open, result, target, shown, (h) => this.store.nextId(h), edit),
    );
    if (!applied) return;
    if (applied.added) this.select([applied.added.entry.id], applied.added.at);
  }

  // ---- History operations ----
  chooseHistory(name: string): void {
    this.store.history = name;
    this.store.day = undefined;
  }

  newHistory(): void {
    this.store.history = addHistory(this.store.ws);
    this.store.day = undefined;
  }

  duplicate(): void {
    if (!this.history) return;
    this.store.history = duplicateHistory(this.store.ws, this.history);
  }

  async removeThisHistory(): Promise<void> {
    if (!this.history) return;
    const removed = await removeHistory(this.store.ws, this.history, this.store.accountsUsing(this.history.name).length, askYesNo);
    if (!removed) return;
    this.store.history = removed.next;
    this.store.day = undefined;
  }

  // A name commits as every renamed name does: once its text changed and the field is left,
  // Enter leaving it too; a refused name gives way to the stored one.
  rename(field: { value: string }): void {
    if (!this.history) return;
    const name = renameHistory(this.store.ws, this.history.name, field.value);
    if (name !== undefined) this.store.history = name;
    else field.value = this.history.name;
  }

  async importEntries(): Promise<void> {
    if (!this.history) return;
    const target = this.history;
    const status = await importCsv(target.name, this.store.spec, {
      pickFile: (title) => pickFile(title, csvFileFilters),
      readText: (path) => host('readText', { path }),
      piece: () => {
        const piece = this.store.historyArg(target.name);
        return piece && { arg: piece.arg, sent: $state.snapshot(target) };
      },
      importCsv: (arg, text) => engine('importHistoryCsv', { history: arg, text }),
      exists: () => this.store.ws.histories.includes(target),
      setDays: (days) => this.store.setDays(target, days),
    });
    if (status !== undefined) this.store.say(status);
  }

  async exportEntries(): Promise<void> {
    if (!this.history) return;
    const name = this.history.name;
    const status = await exportCsv(name, {
      arg: () => this.store.historyArg(name)?.arg,
      pickSavePath: (title, suggested) => pickSavePath(title, suggested, csvFileFilters),
      exportCsv: (arg) => engine('exportHistoryCsv', { history: arg }),
      writeText: (path, text) => host('writeText', { path, text }),
    });
    if (status !== undefined) this.store.say(status);
  }

  // ---- Days ----
  openPrompt(kind: PromptKind): void {
    if (!this.history) return;
    this.menu = undefined;
    this.prompt = startPrompt(kind, this.history, this.dayDate, todayUtc());
    this.promptRefused = undefined;
  }

  submitPrompt(): void {
    if (!this.prompt || !this.history) return;
    const [open, shown, at] = [this.prompt, this.history, { date: this.dayDate, selected: this.selection.keys }];
    const done = this.store.changeDays(shown, (edit) => confirmPrompt(shown, open, at, edit));
    if ('refused' in done) {
      this.promptRefused = done.refused;
      return;
    }
    if (done.current) this.store.day = done.current.date;
    if (done.status) this.store.say(done.status);
    if (done.unselect) this.select([]);
    this.prompt = undefined;
  }

  async removeThisDay(): Promise<void> {
    if (!this.history || !this.day) return;
    const owner = this.history;
    const gone = await removeDay(this.day, askYesNo, (change) => this.store.changeDays(owner, change));
    if (!gone) return;
    this.store.day = undefined;
  }

  // ---- Entries ----
  press(index: number, keys: EntryPress): void {
    const next = pressEntry(this.selection, this.order, index, keys);
    if (next !== this.selection) this.picked = { place: this.place, selection: next };
  }

  copy(): void {
    if (!this.history || !this.day || this.chosen.length === 0) return;
    this.clipboard = copyEntries(this.history.name, this.day, this.selection.keys);
    this.store.say(`Copied ${this.clipboard.entries.length} entries`);
  }

  paste(): void {
    if (!this.history || !this.day || !this.clipboard || this.clipboard.entries.length === 0) return;
    const pasted = pasteEntries(this.clipboard, this.history.name, new FreshIds(historyIds(this.history)));
    const into = this.day;
    const last = this.store.changeDays(this.history, (edit) => edit.day(into).transactions.push(...pasted) - 1);
    this.select(
      pasted.map((entry) => entry.id),
      last,
    );
  }

  move(step: -1 | 1): void {
    if (!this.history || !this.day) return;
    const moved = this.day;
    this.store.changeDays(this.history, (edit) => moveEntries(edit.day(moved).transactions, this.selection.keys, step));
  }

  async remove(): Promise<void> {
    if (!this.history || !this.day || this.chosen.length === 0) return;
    const owner = this.history;
    const target = this.day;
    if (!(await removeSelectedEntries(target, [...this.selection.keys], askYesNo, (change) => this.store.changeDays(owner, change)))) return;
    this.select([]);
  }
}
