// The history as the `balances` command reads it. The figures come from each entry's id, type,
// template, amounts, flags and reported ids; its field values never count, yet they are nearly all
// of a large history's text (17 of 18 MB at 10,000 entries). So the request leaves them out, and
// the engine reads, and the transport carries, a twentieth of the text. Each day's part is kept
// against the text the change tracking holds of that day: a change rebuilds only the days it
// touched, and a change of field values alone asks for nothing new.
import { RawJson, stringifyJson } from './json';
import type { AccountHistory, HistoryDay } from './types';

/** One day without its entries' field values, as compact JSON text. */
export function balancesDayText(day: HistoryDay): string {
  const transactions = day.transactions.map((entry) => {
    const { fields: _fields, ...rest } = entry;
    return rest;
  });
  return stringifyJson({ date: day.date, transactions });
}

export class BalancesHistory {
  private sources: readonly string[] = [];
  private parts: string[] = [];

  /**
   * The history as the argument of `balances`. `days` are the texts of its days in stored order
   * (the change tracking's), each standing for the day at the same place in `history.days`.
   */
  arg(history: AccountHistory, days: readonly string[]): RawJson {
    // Texts that do not match the days cannot say which day changed: build every day afresh.
    if (days.length !== history.days.length) days = history.days.map(() => '');
    const parts = days.map((text, i) =>
      text !== '' && this.sources[i] === text && this.parts[i] !== undefined ? this.parts[i] : balancesDayText(history.days[i]),
    );
    this.sources = days;
    this.parts = parts;
    return new RawJson(`{"name":${stringifyJson(history.name)},"days":[${parts.join(',')}]}`);
  }
}
