// The Account Histories page's entries table: when its balances are asked again, its columns and
// their figures, where its selection belongs, and the "New message" and entry context menus with
// their enabled items.
import { confirmationTypes, typeLabel, type TypeTable } from '../../lib/standard';
import { platformTexts } from '../../lib/platform';
import type { StatementRow } from '../../lib/types';
import type { MenuItem } from '../../widgets/Menu.svelte';
import { columnWidth, widestFigure } from '../../widgets/figures';
import type { ContextMenuState } from './histories';

/** How long the balances wait for a pause in changes to the history before they are asked again. */
export const BALANCES_PAUSE_MS = 60;

// ---- Balances -----------------------------------------------------------------------------

export interface BalancesKey {
  /** The history as the request carries it. */
  history: string;
  templates: string;
  statementStart: string;
}

/**
 * True when a balances request would ask what the last one asked: typing a history's
 * description, or changing an entry's field values, moves no figure.
 */
export function sameBalances(a: BalancesKey | undefined, b: BalancesKey): boolean {
  return a !== undefined && a.history === b.history && a.templates === b.templates && a.statementStart === b.statementStart;
}

// ---- The entries table --------------------------------------------------------------------

/** The balance figures of each entry, in their columns' order. */
export const FIGURES = ['amount', 'closingLedger', 'closingAvailable', 'latestLedger', 'latestAvailable', 'uncleared'] as const;

/** The figures' headings and their tooltips. */
export const FIGURE_HEADS: [string, string | undefined][] = [
  ['Amount', undefined],
  ['Closing Ledger', 'Closing ledger (booked) balance'],
  ['Closing Available', 'Closing available balance'],
  ['Latest Ledger', 'Latest ledger balance'],
  ['Latest Available', 'Latest available balance'],
  ['Uncleared', 'Uncleared funds'],
];

/** The longest figure of each figure column over the rows (rows without figures count none). */
export function widestFigures(rows: readonly (Pick<StatementRow, (typeof FIGURES)[number]> | undefined)[]): number[] {
  const shown = rows.filter((row) => row !== undefined);
  return FIGURES.map((figure) => widestFigure(shown.map((row) => row[figure])));
}

/** The table is never narrower than this; below it, it scrolls sideways. */
export const ENTRY_TABLE_MIN_PX = 820;
/** What the template column keeps at least when figures widen their columns. */
const TEMPLATE_MIN_PX = 160;

export interface EntryLayout {
  /** Column widths: id, type, template (what is left), then the six figures. */
  columns: string[];
  /** The table's least width: the columns with the template's least width. */
  minWidth: string;
}

/**
 * The entry table's columns for a pane `paneWidth` pixels wide: each figure column takes its
 * 10.5 % share, or as many characters as its widest figure needs, so that no figure is ever cut;
 * the table grows (and scrolls sideways) when the figures need more than the pane has.
 */
export function entryLayout(paneWidth: number, widest: readonly number[]): EntryLayout {
  const share = Math.floor(0.105 * Math.max(paneWidth, ENTRY_TABLE_MIN_PX));
  const figures = widest.map((chars) => columnWidth(share, chars));
  const columns = ['58px', '66px', 'auto', ...figures];
  return { columns, minWidth: `max(${ENTRY_TABLE_MIN_PX}px, calc(${58 + 66 + TEMPLATE_MIN_PX}px + ${figures.join(' + ')}))` };
}

/** Where the entry selection belongs: one day of one history ('' while there is none). */
export function selectionPlace(history: string | undefined, day: string | undefined): string {
  return history !== undefined && day !== undefined ? `${history}\u0000${day}` : '';
}

// ---- Menus --------------------------------------------------------------------------------

const STATEMENT_ITEMS: [string, string][] = [
  ['MT942', 'Add ministatement (MT942)'],
  ['MT950', 'Add statement (MT950)'],
  ['MT940', 'Add customer statement (MT940)'],
];

/** What the entry menus run. */
export interface EntryActions {
  open(mt: string): void;
  basicEdit(): void;
  advancedEdit(): void;
  copy(): void;
  paste(): void;
  moveToDay(): void;
  move(step: -1 | 1): void;
  remove(): void;
}

/** The debits and credits by their labels, as both entry menus offer them first. */
function confirmationItems(types: TypeTable, open: (mt: string) => void): MenuItem[] {
  return confirmationTypes(types).map((mt) => ({ label: typeLabel(types, mt), run: () => open(mt) }));
}

/** The "New message" menu: a debit, a credit, then the statements. */
export function newMessageItems(types: TypeTable, open: (mt: string) => void): (MenuItem | null)[] {
  return [
    ...confirmationItems(types, open),
    null,
    ...STATEMENT_ITEMS.map(([mt, label]) => ({ label, run: () => open(mt) })),
  ];
}

/** The entry context menu, its items enabled as `can` says. */
export function entryMenuItems(types: TypeTable, can: ContextMenuState, run: EntryActions): (MenuItem | null)[] {
  return [
    ...confirmationItems(types, (mt) => run.open(mt)),
    null,
    ...STATEMENT_ITEMS.map(([mt, label]) => ({ label, disabled: !can.statements, run: () => run.open(mt) })),
    null,
    { label: 'Basic edit', hint: '↩', disabled: !can.one, run: () => run.basicEdit() },
    { label: 'Advanced edit', disabled: !can.one, run: () => run.advancedEdit() },
    null,
    { label: 'Copy', hint: platformTexts.copyKey, disabled: !can.any, run: () => run.copy() },
    { label: 'Paste', hint: platformTexts.pasteKey, disabled: !can.paste, run: () => run.paste() },
    { label: 'Move to day…', disabled: !can.any, run: () => run.moveToDay() },
    { label: 'Move up', disabled: !can.any, run: () => run.move(-1) },
    { label: 'Move down', disabled: !can.any, run: () => run.move(1) },
    null,
    { label: 'Remove', hint: '⌫', disabled: !can.any, run: () => run.remove() },
  ];
}
