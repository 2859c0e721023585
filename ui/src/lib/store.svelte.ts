// The interface's one state object. It holds the workspace (the only thing that is saved) and
// everything the pages share: the engine's specification tables, the folders and version, the
// view shown, the status line, the selection, and the editor's session. Every change to the
// workspace reaches the disk through the automatic save (workspace-saves.ts says how); pages never
// write the workspace file themselves.
import { flushSync } from 'svelte';
import { accountsUsing } from './accounts';
import { AutoSaver, closeQuestion, type FlushOutcome } from './autosave';
import { engineIdle, fetchAppInfo, type AppInfo, errorText } from './bridge';
import { engine, host } from './commands';
import { askYesNo } from './dialogs';
import { EditorSession } from './editor-session.svelte';
import { afterPaint } from './idle';
import * as generation from './generation';
import { RawJson, stringifyJson } from './json';
import { type DaysEdit, holdWorkspaceDays, WorkspaceTracker } from './tracking.svelte';
import { sameSaved, SAVE_FAILED, ShellSaves, statusAfterSave, type SavedForm } from './workspace-saves';
import {
  emptyWorkspace,
  type Account,
  type AccountHistory,
  type AccountRef,
  type Environment,
  type Generated,
  type GenerationReport,
  type HistoryDay,
  type Integer,
  type LoadAnswer,
  type MessageTemplate,
  type MessageTypeSpec,
  type Selection,
  type Spec,
  type TagSpec,
  type Transaction,
  type User,
  type Workspace,
} from './types';

export class UiStore {
  ready = $state(false);
  fatal = $state<string | undefined>(undefined);
  ws = $state<Workspace>(structuredClone(emptyWorkspace));
  spec = $state.raw<Spec | undefined>(undefined);
  info = $state.raw<AppInfo | undefined>(undefined);
  view = $state('data');
  status = $state('Ready');
  busy = $state(false);
  warning = $state<string | undefined>(undefined);
  report = $state.raw<GenerationReport | undefined>(undefined);
  env = $state<string | undefined>(undefined);
  user = $state<string | undefined>(undefined);
  history = $state<string | undefined>(undefined);
  day = $state<string | undefined>(undefined);
  target = $state<AccountRef | undefined>(undefined);
  /** The Message Editor's draft and where it came from; other pages open drafts through it. */
  readonly editor: EditorSession = new EditorSession(this);
  libraryName = $state<string | undefined>(undefined);

  /** Tag name → its entry in the standard's tag tables, rebuilt whenever `spec` changes. */
  tagSchemas = $derived.by(() => {
    const map = new Map<string, TagSpec>();
    for (const tag of this.spec?.tags ?? []) map.set(tag.tag, tag);
    return map;
  });

  /** The shell's side of the saves: every write of the workspace file goes through it. */
  private readonly shell = new ShellSaves();
  private readonly saver = new AutoSaver<SavedForm>(
    (next, saved) => this.shell.save(next, saved).then((warning) => this.landed(warning)),
    (error) => this.say(`${SAVE_FAILED}${error}`),
    undefined,
    undefined,
    () => engineIdle().then(afterPaint),
    sameSaved,
  );
  private readonly tracker = new WorkspaceTracker(
    () => this.ws,
    () => {
      this.revision++;
      this.saver.touched(() => this.savedForm());
    },
  );

  private savedForm(): SavedForm {
    return this.tracker.parts() ?? this.tracker.text();
  }

  /** A save is on disk: a failure on the status line no longer holds, and a kept file is told. */
  private landed(warning: string | undefined): void {
    this.status = statusAfterSave(this.status);
    this.warn(warning);
  }

  /** Adds a warning to the banner, after any it shows already. */
  private warn(text: string | null | undefined): void {
    this.warning = [this.warning, text].filter(Boolean).join(' ') || undefined;
  }

  /** Counts the changes of the workspace; pages whose requests carry it follow this. */
  revision = $state(0);

  /** Start-up: the standard's tables, the saved workspace and the folders, all asked at once. */
  async init(): Promise<void> {
    let spec: Spec;
    let loaded: LoadAnswer;
    let loadedText: string | undefined;
    let info: AppInfo;
    try {
      let load: { answer: LoadAnswer; text: string | undefined };
      [spec, load, info] = await Promise.all([engine('spec'), this.shell.load(), fetchAppInfo()]);
      loaded = load.answer;
      loadedText = load.text;
    } catch (error) {
      this.fatal = errorText(error);
      return;
    }
    if (loaded === null || typeof loaded !== 'object' || loaded.workspace === null || typeof loaded.workspace !== 'object') {
      this.fatal = 'the saved workspace could not be loaded: the answer holds no workspace';
      return;
    }
    this.spec = spec;
    this.ws = holdWorkspaceDays(loaded.workspace);
    // A notice given before start-up (the page loaded again after its web process ended) stays.
    this.warn(loaded.warning);
    this.info = info;
    this.saver.reset(loadedText ?? stringifyJson(loaded.workspace));
    this.selectFirst();
    this.ready = true;
    this.watchWorkspace();
  }

  /** Selects the first environment, its first user and the first history. */
  selectFirst(): void {
    const env = this.ws.environments[0];
    this.env = env?.name;
    this.user = env?.users[0]?.name;
    this.history = this.ws.histories[0]?.name;
  }

  /**
   * Puts an opened workspace in place of the current one, once a save in flight has ended, and
   * selects its first environment, user and history; the automatic save then writes it.
   */
  async replaceWorkspace(ws: Workspace): Promise<void> {
    await this.saver.idle();
    this.ws = holdWorkspaceDays(ws);
    this.selectFirst();
    if (this.tracker.running) void this.tracker.writeDayTextsAhead();
  }

  /**
   * Resets the workspace to the sample one. The host writes it, in the automatic save's queue so
   * that no older save lands after it; its answer becomes the workspace. A rejection reaches the
   * caller with nothing changed, and a change still waiting to be saved is saved after all.
   */
  async resetWorkspace(): Promise<void> {
    let sample: Workspace | undefined;
    try {
      await this.saver.replace(async () => {
        const reset = await this.shell.reset();
        sample = reset.workspace;
        this.landed(reset.warning);
        return stringifyJson(sample);
      });
    } catch (error) {
      if (this.tracker.running) this.saver.touched(() => this.savedForm());
      throw error;
    }
    this.ws = holdWorkspaceDays(sample as Workspace);
    this.selectFirst();
    if (this.tracker.running) void this.tracker.writeDayTextsAhead();
  }

  /**
   * Starts the change tracking. Its parts of the loaded workspace, taken at once, are the saved
   * form the shell keeps: they name the loaded days without their texts, so the first change is
   * saved as a change however large the workspace. The tracking works out the days' texts in the
   * background, for the requests that carry the workspace.
   */
  private watchWorkspace(): void {
    this.tracker.start();
    const parts = this.tracker.parts();
    if (parts !== undefined) this.saver.reset(parts);
    void this.tracker.writeDayTextsAhead();
  }

  /** Set once the store is disposed: work it started in the background stops. */
  disposed = false;

  /** Stops the automatic save (tests, and a page being torn down). */
  dispose(): void {
    this.disposed = true;
    this.tracker.stopTracking();
  }

  /** Saves a pending change now and waits (bounded) until no save is left. */
  flush(): Promise<FlushOutcome> {
    if (!this.ready) return Promise.resolve({ state: 'saved' });
    return this.saver.flush();
  }

  /**
   * The window is about to close: saves what is pending and answers whether it may close. A
   * change that is not on disk closes the window only when the user chooses to lose it. The field
   * being typed in is left first, so that its text is stored as leaving it stores it (a refused
   * text is not), and is in the save; it gets the focus back if the window stays open.
   */
  async beforeClose(): Promise<boolean> {
    const field = typeof document === 'undefined' ? null : (document.activeElement as HTMLElement | null);
    field?.blur?.();
    // The watch of the automatic save sees what leaving the field stored before the flush.
    flushSync();
    const question = closeQuestion(await this.flush());
    if (question === undefined) return true;
    let closes: boolean;
    try {
      closes = await askYesNo(question);
    } catch {
      // Without its question the window could never close; nothing can be saved then either.
      return true;
    }
    if (!closes && field?.isConnected && document.activeElement === document.body) field.focus?.();
    return closes;
  }

  /**
   * The workspace as an argument of a request: its JSON text, serialised once per change and
   * shared by the save and every request of that change. Call it from a timer or an event,
   * once the automatic save's watch has seen the latest change.
   */
  workspaceArg(): RawJson {
    return new RawJson(this.tracker.running ? this.tracker.text() : stringifyJson(this.ws));
  }

  /**
   * The first history of that name as an argument of a request, with the texts of its days,
   * from the pieces the change tracking keeps: no copy of a large history on each request, and
   * a day that did not change keeps the very same text. Read in an effect, it makes the effect
   * follow that history alone: the effect runs again when the history changes, and the text is
   * current then. Elsewhere call it from a timer or an event, as `workspaceArg`.
   */
  historyArg(name: string | undefined): { readonly arg: RawJson; days: readonly string[] } | undefined {
    const index = this.ws.histories.findIndex((history) => history.name === name);
    if (index < 0) return undefined;
    const tracked = this.tracker.running ? (this.tracker.versionOf(index), this.tracker.history(index)) : undefined;
    // The whole text only when read: most requests carry the days alone.
    if (tracked) {
      return {
        get arg() {
          return new RawJson(tracked.text);
        },
        days: tracked.days,
      };
    }
    const history = this.ws.histories[index];
    return { arg: new RawJson(stringifyJson(history)), days: history.days.map((day) => stringifyJson(day)) };
  }

  /**
   * The days of a history (none for no history). They are plain data, outside the reactive
   * workspace, and frozen: read here, in an effect or a derived value, the reader follows every
   * change of them, which `changeDays` makes.
   */
  days(history: AccountHistory | undefined): HistoryDay[] {
    this.tracker.daysVersion(history);
    return history?.days ?? [];
  }

  /**
   * The text of one of a history's days, the very one `historyArg` answers for it while the day
   * is unchanged; written now (and kept) where the change tracking has not written it yet.
   */
  dayText(history: AccountHistory, day: HistoryDay): string {
    return this.tracker.dayTextOf(history.days, day);
  }

  /** A number that moves on with every change of the history's days (see `days`). */
  daysVersion(history: AccountHistory | undefined): number {
    return this.tracker.daysVersion(history);
  }

  /**
   * Changes a history's days, the one way to change them: `change` writes the list and the days
   * it asks its edit for (see `DaysEdit`), the change is then shown and saved. A change that
   * answers false changes nothing. Answers what `change` answers.
   */
  changeDays<R>(history: AccountHistory, change: (edit: DaysEdit) => R): R {
    return this.tracker.changeDays(history, change);
  }

  /** Puts new days in place of a history's days. */
  setDays(history: AccountHistory, days: HistoryDay[]): void {
    const fresh = $state.snapshot(days) as HistoryDay[];
    this.changeDays(history, (edit) => {
      edit.days.length = 0;
      for (const day of fresh) edit.days.push(day);
    });
  }

  /** A plain deep copy of the workspace, detached from the store, for sending. */
  snapshot(): Workspace {
    return $state.snapshot(this.ws) as Workspace;
  }

  say(text: string): void {
    this.status = text;
  }

  go(view: string): void {
    this.view = view;
  }

  environment(name: string | undefined): Environment | undefined {
    return this.ws.environments.find((env) => env.name === name);
  }

  findUser(environment: string | undefined, user: string | undefined): User | undefined {
    return this.environment(environment)?.users.find((u) => u.name === user);
  }

  findHistory(name: string | undefined): AccountHistory | undefined {
    return this.ws.histories.find((history) => history.name === name);
  }

  template(name: string | undefined): MessageTemplate | undefined {
    return this.ws.templates.find((template) => template.name === name);
  }

  templatesFor(mt: string): MessageTemplate[] {
    return this.ws.templates.filter((template) => template.mt === mt);
  }

  mtSpec(mt: string): MessageTypeSpec | undefined {
    return this.spec?.messageTypes.find((entry) => entry.mt === mt);
  }

  findTransaction(history: AccountHistory | undefined, id: Integer): Transaction | undefined {
    if (!history) return undefined;
    const wanted = String(id);
    for (const day of history.days) {
      const found = day.transactions.find((entry) => String(entry.id) === wanted);
      if (found) return found;
    }
    return undefined;
  }

  /**
   * The history's highest entry id plus one; 0 for a history without entries. Past the largest
   * id the workspace holds (2^64 − 1), the lowest id no entry has.
   */
  nextId(history: AccountHistory | undefined): Integer {
    return new generation.FreshIds(generation.historyIds(history)).next();
  }

  /** Every account that names the history, in workspace order. */
  accountsUsing(historyName: string): AccountRef[] {
    return accountsUsing(this.ws, historyName);
  }

  /**
   * Generates the messages of a selection into the output folder, marks the written entries as
   * used and shows the report. One run at a time: a request while a run is under way is dropped.
   * Never rejects; a failure ends on the status line with nothing marked.
   */
  async generate(selection: Selection, label: string): Promise<void> {
    if (this.busy) return;
    this.busy = true;
    this.say(`Generating ${label}…`);
    // A change made just before the run must be in what is generated: let the watch see it.
    flushSync();
    const workspace = this.workspaceArg();
    const outcome = await generation.runGeneration({
      generate: () => engine('generate', { workspace, selection }),
      write: (messages) => host('writeGenerated', { folder: this.ws.settings.outputFolder, messages }),
      outputFolder: () => this.ws.settings.outputFolder,
      markUsed: (messages) => this.markUsed(messages),
    });
    this.say(outcome.status);
    if (outcome.report) this.report = outcome.report;
    this.busy = false;
  }

  /** Records each message's entry id in its account's `used` list. */
  markUsed(messages: readonly Generated[]): void {
    generation.markUsed(this.ws, messages);
  }

  /** Empties the `used` list of each account. */
  resetUsed(accounts: readonly Account[]): void {
    generation.resetUsed(accounts);
  }
}
