// Change tracking of the workspace, cut along its histories and their days. A workspace can hold
// histories of ten thousand entries: serialising all of it on every change would take longer than
// a frame. So every day of every history keeps its own JSON text, each history keeps the text
// around its days, and the workspace the text around its histories; a change re-serialises only
// the piece it touched. The whole text is put together from the pieces when it is asked for (a
// save, or a request that carries the workspace), at most once per change.
import { untrack } from 'svelte';
import { RawJson, stringifyJson } from './json';
import type { Workspace } from './types';

// A control character never stands raw in JSON text (it is always escaped), so it marks a slot.
const SLOT = '\u0001';

/** The object's JSON text cut where the value of `key` stands, without reading that value. */
function around(value: object, key: string): [string, string] {
  const text = stringifyJson({ ...value, [key]: new RawJson(SLOT) });
  const at = text.indexOf(SLOT);
  return [text.slice(0, at), text.slice(at + 1)];
}

function hasList(value: object, key: string): boolean {
  return Array.isArray((value as Record<string, unknown>)[key]);
}

/** Runs `body` in an effect and calls `changed` on every run but the first. */
function tracked(body: () => void, changed: () => void): void {
  let first = true;
  $effect(() => {
    body();
    if (first) first = false;
    else untrack(changed);
  });
}

interface HistoryText {
  around: [string, string];
  days: string[];
}

export class WorkspaceTracker {
  private top: [string, string] | string = '';
  private histories: Array<HistoryText | string> = [];
  private whole: string | undefined;
  private stop: (() => void) | undefined;
  /** One counter per history, in workspace order, moved on by every change inside it. */
  private versions = $state<number[]>([]);
  private generation = 0;

  /** `read` answers the live workspace; `changed` hears of every change once it is seen. */
  constructor(
    private readonly read: () => Workspace,
    private readonly changed: () => void,
  ) {}

  start(): void {
    this.stop?.();
    const changed = () => {
      this.whole = undefined;
      this.changed();
    };
    this.stop = $effect.root(() => {
      tracked(() => {
        const ws = this.read();
        this.top = hasList(ws, 'histories') ? around(ws, 'histories') : stringifyJson(ws);
        this.whole = undefined;
      }, changed);
      tracked(() => {
        const ws = this.read();
        const histories = hasList(ws, 'histories') ? ws.histories : [];
        const slots: Array<HistoryText | string> = histories.map(() => '');
        this.histories = slots;
        this.whole = undefined;
        // New counters for a new list: a page following a history by its place sees a change.
        const base = ++this.generation * 1_000_000;
        untrack(() => (this.versions = histories.map(() => base)));
        histories.forEach((history, i) => {
          const historyChanged = () => {
            this.versions[i]++;
            changed();
          };
          tracked(() => {
            if (!hasList(history, 'days')) {
              slots[i] = stringifyJson(history);
              this.whole = undefined;
              return;
            }
            const slot: HistoryText = { around: ['', ''], days: history.days.map(() => '') };
            slots[i] = slot;
            this.whole = undefined;
            // The name and description change on every keystroke in them: re-serialise only the
            // text around the days then, not the days.
            tracked(() => {
              slot.around = around(history, 'days');
              this.whole = undefined;
            }, historyChanged);
            history.days.forEach((day, j) => {
              tracked(() => {
                slot.days[j] = stringifyJson(day);
                this.whole = undefined;
              }, historyChanged);
            });
          }, historyChanged);
        });
      }, changed);
    });
  }

  stopTracking(): void {
    this.stop?.();
    this.stop = undefined;
  }

  get running(): boolean {
    return this.stop !== undefined;
  }

  /**
   * A counter that moves whenever the history at `index` (in workspace order) changes. Reading
   * it in an effect makes the effect follow that history alone; the history's text is then
   * current when the effect runs.
   */
  versionOf(index: number): number {
    return this.versions[index] ?? -1;
  }

  /**
   * The compact JSON text of the history at `index` and the texts of its days, as of the last
   * change the effects have seen; a day that did not change keeps the very same text.
   */
  history(index: number): { text: string; days: readonly string[] } | undefined {
    const slot = this.histories[index];
    if (slot === undefined) return undefined;
    if (typeof slot === 'string') return { text: slot, days: [] };
    return { text: `${slot.around[0]}[${slot.days.join(',')}]${slot.around[1]}`, days: [...slot.days] };
  }

  /** The workspace's compact JSON text as of the last change the effects have seen. */
  text(): string {
    if (this.whole !== undefined) return this.whole;
    if (typeof this.top === 'string') return (this.whole = this.top);
    const histories = this.histories.map((_slot, i) => this.history(i)?.text).join(',');
    return (this.whole = `${this.top[0]}[${histories}]${this.top[1]}`);
  }
}
