// The saved workspace as start-up reads it. Nearly all of a large workspace's text is the days of
// its histories (17.8 of 17.9 MB at 10,000 entries), and reading all of them with JSON.parse takes
// a quarter to a third of a second, all of it before the first page could show. So the load's
// answer is read without its days, each day's text is cut out of it in one pass over the text's
// structure, and a day is read the first time anything reads it: the first page shows without
// them, and what needs them reads them then.
import { freezeDeep } from './frozen';
import { CLOSE_ARRAY, jsonArrayItemPlaces, jsonCloseEnd, jsonSpaceEnd, jsonStringEnd, jsonValueEnd, OPEN_ARRAY, OPEN_OBJECT, parseJson, QUOTE } from './json';

/**
 * Where the value of member `key` of the object that opens at `at` starts, reading only the
 * members before it; -1 where the object has no such member, or `at` opens no object.
 */
function memberStart(text: string, at: number, key: string): number {
  if (text.charCodeAt(at) !== OPEN_OBJECT) return -1;
  let i = jsonSpaceEnd(text, at + 1);
  while (i < text.length && text.charCodeAt(i) === QUOTE) {
    const keyEnd = jsonStringEnd(text, i);
    const name = JSON.parse(text.slice(i, keyEnd + 1)) as string;
    i = jsonSpaceEnd(text, keyEnd + 1);
    if (text[i] !== ':') return -1;
    const value = jsonSpaceEnd(text, i + 1);
    if (name === key) return value;
    i = jsonSpaceEnd(text, jsonValueEnd(text, value));
    if (text[i] === ',') i = jsonSpaceEnd(text, i + 1);
  }
  return -1;
}

/** The texts of the elements of the array that opens at `at`, and the index just after it. */
function arrayTexts(text: string, at: number): { texts: string[]; end: number } {
  const places = jsonArrayItemPlaces(text, at);
  const texts: string[] = [];
  let step = places.next();
  for (; !step.done; step = places.next()) texts.push(text.slice(step.value[0], step.value[1]));
  return { texts, end: step.value };
}

// For a day not read yet, whether it is still unread and its number of entries, worked out from
// its text when first asked.
const unreadDays = new WeakMap<object, { unread(): boolean; entryCount(): number | undefined }>();

/** Whether a day is read from its text when first read, and is not read yet. */
export function isUnreadDay(day: object): boolean {
  return unreadDays.get(day)?.unread() ?? false;
}

/** The number of entries of a day, without reading a day that has not been read yet. */
export function dayEntryCount(day: { transactions?: readonly unknown[] }): number {
  return unreadDays.get(day)?.entryCount() ?? day.transactions?.length ?? 0;
}

function entryCountOf(text: string): number {
  const at = memberStart(text, jsonSpaceEnd(text, 0), 'transactions');
  if (at < 0 || text.charCodeAt(at) !== OPEN_ARRAY) return 0;
  let count = 0;
  for (const _ of jsonArrayItemPlaces(text, at)) count++;
  return count;
}

/**
 * A day that is read from its text the first time anything reads it or changes it. Until then it
 * holds nothing; then it holds what the text says, frozen as every held day is (see `holdDays`),
 * and every read goes to it.
 */
function dayOfText(text: string): object {
  const day: Record<PropertyKey, unknown> = {};
  let unread: string | undefined = text;
  let count: number | undefined;
  const read = () => {
    if (unread === undefined) return;
    const source = unread;
    unread = undefined;
    Object.assign(day, parseJson(source));
    freezeDeep(day);
  };
  const held = new Proxy(day, {
    get: (target, key, receiver) => (read(), Reflect.get(target, key, receiver)),
    set: (target, key, value, receiver) => (read(), Reflect.set(target, key, value, receiver)),
    has: (target, key) => (read(), Reflect.has(target, key)),
    ownKeys: (target) => (read(), Reflect.ownKeys(target)),
    getOwnPropertyDescriptor: (target, key) => (read(), Reflect.getOwnPropertyDescriptor(target, key)),
    defineProperty: (target, key, descriptor) => (read(), Reflect.defineProperty(target, key, descriptor)),
    deleteProperty: (target, key) => (read(), Reflect.deleteProperty(target, key)),
    preventExtensions: (target) => (read(), Reflect.preventExtensions(target)),
  });
  unreadDays.set(held, {
    unread: () => unread !== undefined,
    entryCount: () => (unread === undefined ? undefined : (count ??= entryCountOf(unread))),
  });
  return held;
}

/**
 * loadWorkspace's answer read from its text, `{…,"workspace":{…}}`, with the days of its
 * workspace's histories read when first read (integers beyond 2^53 exact, as `parseJson` reads
 * them); undefined where the text is not of that form, which is then read whole.
 */
export function readLoadAnswer(text: string): unknown {
  try {
    return readCut(text);
  } catch {
    // A text that does not read: the whole read says why.
    return undefined;
  }
}

function readCut(text: string): unknown {
  const workspace = memberStart(text, jsonSpaceEnd(text, 0), 'workspace');
  const histories = workspace < 0 ? -1 : memberStart(text, workspace, 'histories');
  if (histories < 0 || text.charCodeAt(histories) !== OPEN_ARRAY) return undefined;
  // One pass over the histories: each history up to its days, its days cut out, the rest of it.
  const cuts: Array<[number, number]> = [];
  const dayTexts: string[][] = [];
  let i = jsonSpaceEnd(text, histories + 1);
  while (i < text.length && text.charCodeAt(i) !== CLOSE_ARRAY) {
    const days = memberStart(text, i, 'days');
    let end: number;
    if (days >= 0 && text.charCodeAt(days) === OPEN_ARRAY) {
      const cut = arrayTexts(text, days);
      dayTexts.push(cut.texts);
      cuts.push([days, cut.end]);
      end = jsonCloseEnd(text, cut.end, 1);
    } else {
      dayTexts.push([]);
      end = jsonValueEnd(text, i);
    }
    i = jsonSpaceEnd(text, end);
    if (text[i] === ',') i = jsonSpaceEnd(text, i + 1);
  }
  // The text without the days, each list left empty, read at once.
  let rest = '';
  let from = 0;
  for (const [start, end] of cuts) {
    rest += `${text.slice(from, start)}[]`;
    from = end;
  }
  rest += text.slice(from);
  const answer = parseJson(rest) as { workspace?: { histories?: Array<{ days?: unknown }> } };
  const list = answer?.workspace?.histories;
  if (!Array.isArray(list) || list.length !== dayTexts.length) return undefined;
  list.forEach((history, h) => {
    // Only the list that was cut out stands empty here.
    if (Array.isArray(history?.days) && history.days.length === 0) history.days = dayTexts[h].map(dayOfText);
  });
  return answer;
}
