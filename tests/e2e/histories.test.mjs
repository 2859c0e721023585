// The Account Histories page as a user works it, with the real engine and host: building a
// history day by day through the quick dialogs, reading the balances the engine computes,
// copying and pasting, shifting the days, CSV export and import, handing an entry to the editor
// and removing a history that accounts use.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { answerDialogs, savedWhen, engine as shellEngine, until, useInterface } from './harness.mjs';

const harness = useInterface();

/**
 * Opens the page with native dialogs answered by the test: `answers.yes` (a list, Yes by
 * default), `answers.save` and `answers.open` (paths); the questions asked land in `asked`.
 */
async function openHistories(answers = {}) {
  const dialogs = answerDialogs(answers);
  const session = await harness.openPage({
    label: 'Account Histories',
    heading: 'Editing Account History for',
    override: (command, cmd, payload) => {
      if (command === 'engine' && cmd === 'balances' && answers.balancesFail) return JSON.stringify({ error: answers.balancesFail });
      return dialogs(command, cmd, payload);
    },
  });
  session.asked = answers.asked;
  return session;
}

const bodyRows = (page) => page.getByRole('table', { name: 'Entries' }).locator('tbody tr:not(.spacer-row)');
const storeValue = (page, fn, arg) => page.evaluate(fn, arg);

/** Asks the engine directly, through the page's own shell transport. */
async function engine(page, cmd, args) {
  const answer = await shellEngine(page, cmd, args);
  assert.ok('ok' in answer, `${cmd}: ${answer.error}`);
  return answer.ok;
}

/** The current history as the store holds it. */
function currentHistory(page) {
  return storeValue(page, () => {
    const store = window.__quorvaneTest.store;
    return JSON.parse(JSON.stringify(store.findHistory(store.history)));
  });
}

async function addDay(page, text) {
  await page.getByRole('button', { name: 'Day', exact: true }).click();
  const prompt = page.getByRole('dialog', { name: 'History date' });
  await prompt.getByRole('textbox').fill(text);
  await prompt.getByRole('button', { name: 'OK' }).click();
  await prompt.waitFor({ state: 'detached' });
}

async function newMessage(page, item) {
  await page.getByRole('button', { name: 'New message' }).click();
  await page.getByRole('menu', { name: 'New message' }).getByRole('menuitem', { name: item }).click();
}

/** Waits until every row of the table shows its figures. */
async function figuresShown(page) {
  await page.waitForFunction(() =>
    [...document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row)')].every((row) => row.children[4]?.textContent.trim() !== ''),
  );
}

async function cells(page, column) {
  return bodyRows(page).evaluateAll((rows, column) => rows.map((row) => row.children[column].textContent.trim()), column);
}

describe('Account Histories', () => {
  it('builds a history through the quick dialogs and shows the closing ledger the engine computes', async () => {
    const session = await openHistories();
    const { page } = session;
    try {
      await page.getByRole('button', { name: 'New', exact: true }).click();
      await page.getByText('No days yet.').waitFor();
      assert.equal(await page.getByRole('textbox', { name: 'Name' }).inputValue(), 'New history');
      await addDay(page, '07/03/2025');
      await addDay(page, '08/03/2025');
      await page.getByRole('button', { name: '07 March 2025' }).click();
      await page.getByText('Transactions on 07 March 2025').waitFor();

      await newMessage(page, 'Debit (MT900)');
      let dialog = page.getByRole('dialog', { name: 'Quick transaction' });
      const amount = dialog.getByRole('textbox', { name: 'Amount:' });
      await amount.fill('0');
      assert.equal(await dialog.getByRole('button', { name: 'Add' }).isDisabled(), true);
      await amount.fill('1,234.50');
      await dialog.getByRole('button', { name: 'Add' }).click();
      await dialog.waitFor({ state: 'detached' });

      await newMessage(page, 'Credit (MT910)');
      dialog = page.getByRole('dialog', { name: 'Quick transaction' });
      await dialog.getByRole('textbox', { name: 'Amount:' }).fill('-12,5');
      await dialog.getByRole('textbox', { name: 'Value date (dd/mm/yyyy):' }).fill('08/03/2025');
      await dialog.getByRole('textbox', { name: 'Value date (dd/mm/yyyy):' }).press('Enter');
      await dialog.waitFor({ state: 'detached' });

      // Both confirmations selected: the statement reports them at first.
      await bodyRows(page).nth(0).click();
      await bodyRows(page).nth(1).click({ modifiers: ['Shift'] });
      await newMessage(page, 'Add customer statement (MT940)');
      dialog = page.getByRole('dialog', { name: 'Quick statement' });
      await dialog.getByText('Reported entries (2), net -1,222.00').waitFor();
      await dialog.getByRole('button', { name: 'Add' }).click();
      await dialog.waitFor({ state: 'detached' });

      const history = await currentHistory(page);
      const [debit, credit, statement] = history.days[0].transactions;
      assert.deepEqual([debit.id, debit.mt, debit.amount, debit.fields['32A_Component1']], [0, 'MT900', '1234.50', { expr: '<!Param:Date>' }]);
      assert.deepEqual([credit.id, credit.mt, credit.amount, credit.fields['32A_Component1']], [1, 'MT910', '12.5', { text: '250308' }]);
      assert.deepEqual([statement.id, statement.mt, statement.items], [2, 'MT940', [0, 1]]);
      assert.ok(Object.keys(statement.fields).length > 0, 'a new statement takes the default fields');

      const { templates, settings } = await storeValue(page, () => window.__quorvaneTest.store.snapshot());
      const rows = await engine(page, 'balances', { history, templates, statementStart: settings.statementStart, currency: 'GBP' });
      await figuresShown(page);
      const gbp = (text) => Number(text).toLocaleString('en-GB', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
      assert.deepEqual(await cells(page, 4), rows.map((row) => gbp(row.closingLedger)));
      assert.equal(gbp(rows[2].closingLedger), '-1,222.00');
      assert.deepEqual(await cells(page, 2).then((texts) => texts[2].endsWith('· 2 entries')), true);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('copies a statement with its confirmations, pastes them with fresh ids, shifts and removes days', async () => {
    const session = await openHistories();
    const { page } = session;
    try {
      await page.waitForFunction(() => window.__quorvaneTest.store.day !== undefined);
      const before = await currentHistory(page);
      const day = before.days.find((d) => d.date === (before.days.map((x) => x.date).sort()[0]));
      const statementAt = day.transactions.findIndex((entry) => entry.mt === 'MT940');
      assert.ok(statementAt > 0, 'the sample day holds confirmations and a statement');
      const reported = day.transactions[statementAt].items;

      await bodyRows(page).first().waitFor();
      await bodyRows(page).nth(0).click();
      await bodyRows(page).nth(statementAt).click({ modifiers: ['Shift'] });
      // A secondary press on a selected entry keeps the selection for the context menu.
      await bodyRows(page).nth(0).click({ button: 'right' });
      const menu = page.getByRole('menu', { name: 'Entry' });
      await menu.getByRole('menuitem', { name: 'Copy' }).click();
      assert.equal(await page.getByTestId('status').textContent(), `Copied ${statementAt + 1} entries`);
      await page.keyboard.press('Control+v');

      const after = await currentHistory(page);
      const pastedDay = after.days.find((d) => d.date === day.date);
      const pasted = pastedDay.transactions.slice(day.transactions.length);
      const highest = Math.max(...before.days.flatMap((d) => d.transactions.map((entry) => entry.id)));
      assert.deepEqual(pasted.map((entry) => entry.id), day.transactions.slice(0, statementAt + 1).map((_, i) => highest + 1 + i));
      const renamed = new Map(day.transactions.slice(0, statementAt + 1).map((entry, i) => [entry.id, highest + 1 + i]));
      assert.deepEqual(pasted.at(-1).items, reported.map((id) => renamed.get(id) ?? id));
      const selected = await bodyRows(page).evaluateAll((rows) => rows.map((row) => row.getAttribute('aria-selected') === 'true'));
      assert.deepEqual(selected, pastedDay.transactions.map((_, i) => i >= day.transactions.length));

      // Shift by -1, then a shift that would leave the calendar keeps the prompt open.
      await page.getByRole('button', { name: 'Shift…' }).click();
      let prompt = page.getByRole('dialog', { name: 'Move dates' });
      await prompt.getByRole('textbox').fill('-1');
      await prompt.getByRole('button', { name: 'OK' }).click();
      await prompt.waitFor({ state: 'detached' });
      assert.equal(await page.getByTestId('status').textContent(), 'Moved every day by -1 day');
      const shifted = await currentHistory(page);
      const minusOne = (date) => new Date(Date.parse(`${date}T00:00:00Z`) - 86_400_000).toISOString().slice(0, 10);
      assert.deepEqual(shifted.days.map((d) => d.date), after.days.map((d) => minusOne(d.date)));

      await page.getByRole('button', { name: 'Shift…' }).click();
      prompt = page.getByRole('dialog', { name: 'Move dates' });
      for (const [text, reason] of [
        ['100000000', /^Moving \d\d\/\d\d\/\d{4} by 100000000 days would leave the calendar, which ends on 31\/12\/9999\.$/],
        ['1.5', /^The number of days must be a whole number/],
        ['abc', /^The number of days must be a whole number/],
      ]) {
        await prompt.getByRole('textbox').fill(text);
        await prompt.getByRole('button', { name: 'OK' }).click();
        assert.match(await prompt.getByRole('alert').textContent(), reason);
        assert.equal(await prompt.isVisible(), true, `${text} keeps the prompt open`);
      }
      await prompt.getByRole('button', { name: 'Cancel' }).click();
      assert.deepEqual((await currentHistory(page)).days.map((d) => d.date), shifted.days.map((d) => d.date));

      // Backspace while typing in the description edits the text and removes no entry.
      const count = await bodyRows(page).count();
      const description = page.getByRole('textbox', { name: 'Description' });
      await description.click();
      await description.press('End');
      await description.press('Backspace');
      assert.equal(await bodyRows(page).count(), count);
      assert.equal((await currentHistory(page)).description, shifted.description.slice(0, -1));

      // Removing a day with entries asks first.
      const current = await storeValue(page, () => window.__quorvaneTest.store.day);
      await page.getByRole('button', { name: 'Remove day' }).click();
      await page.waitForFunction((date) => window.__quorvaneTest.store.day !== date, current);
      assert.match(session.asked.at(-1), /^Remove \d\d \w+ \d{4} and its \d+ entries\?$/);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('exports a history to CSV and imports it into a new history with the same entries', async () => {
    const folder = mkdtempSync(join(harness.scratch, 'csv-'));
    const path = join(folder, 'entries.csv');
    const answers = { save: path, open: path };
    const session = await openHistories(answers);
    const { page } = session;
    try {
      const original = await currentHistory(page);
      await page.getByRole('button', { name: 'Export CSV…' }).click();
      await page.waitForFunction((path) => document.querySelector('[data-testid="status"]').textContent === `Exported to ${path}`, path);
      assert.ok(readFileSync(path, 'utf8').length > 0);

      await page.getByRole('button', { name: 'New', exact: true }).click();
      await page.getByText('No days yet.').waitFor();
      await page.getByRole('button', { name: 'Import CSV…' }).click();
      const count = original.days.reduce((n, d) => n + d.transactions.length, 0);
      await page.waitForFunction((n) => document.querySelector('[data-testid="status"]').textContent === `Imported ${n} entries`, count);

      const imported = await currentHistory(page);
      assert.equal(imported.name, 'New history');
      const shape = (h) =>
        [...h.days]
          .sort((a, b) => a.date.localeCompare(b.date))
          .map((d) => [d.date, d.transactions.map((e) => [e.id, e.mt, e.template, e.mt === 'MT900' || e.mt === 'MT910' ? Number(e.amount) : null, e.items ?? []])]);
      assert.deepEqual(shape(imported), shape(original));

      // A rejected import says so and leaves the history alone: a line that is no entry, and a
      // line whose amount the workspace could keep only rounded (after one it can).
      await storeValue(page, () => {
        const store = window.__quorvaneTest.store;
        store.history = store.ws.histories[0].name;
      });
      const untouched = await currentHistory(page);
      for (const [text, status] of [
        ['not,a,history', /^Import failed: line 1: expected at least 5 fields, found 3$/],
        [
          '1,02/01/1990,MT910,t,false,5\n2,02/01/1990,MT910,t,false,1.000000000000000000000000000001',
          /^Import failed: line 2: amount "1\.000000000000000000000000000001" has more digits than the workspace keeps exactly/,
        ],
      ]) {
        answers.open = join(folder, `refused-${text.length}.csv`);
        writeFileSync(answers.open, text);
        await page.getByRole('button', { name: 'Import CSV…' }).click();
        await page.waitForFunction((source) => new RegExp(source).test(document.querySelector('[data-testid="status"]').textContent), status.source);
        assert.deepEqual(await currentHistory(page), untouched);
      }
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('hands an entry to the editor and asks before removing a history that accounts use', async () => {
    const answers = { yes: [false, true] };
    const session = await openHistories(answers);
    const { page } = session;
    try {
      await bodyRows(page).first().waitFor();
      await figuresShown(page);

      // A rejected balances request puts its text on the status line and keeps the figures.
      const figures = await cells(page, 5);
      answers.balancesFail = 'balances refused for the test';
      await bodyRows(page).nth(1).click();
      await page.getByRole('button', { name: 'Move up' }).click();
      await page.waitForFunction(() => document.querySelector('[data-testid="status"]').textContent === 'balances refused for the test');
      assert.deepEqual((await cells(page, 5)).sort(), figures.sort());
      answers.balancesFail = undefined;
      await page.getByRole('button', { name: 'Move down' }).click();

      await bodyRows(page).nth(0).click();
      const id = Number(await bodyRows(page).nth(0).locator('td').first().evaluate((td) => td.firstChild.textContent.trim()));
      await page.getByRole('button', { name: 'Advanced edit' }).click();
      const entry = await storeValue(page, () => ({ view: window.__quorvaneTest.store.view, entry: window.__quorvaneTest.store.editor.entry }));
      assert.equal(entry.view, 'editor');
      assert.equal(entry.entry.id, id);
      // The editor opens in entry mode; a changed field goes back into the entry with "Save to history".
      await page.getByRole('button', { name: 'Save to history' }).waitFor();
      await storeValue(page, () => {
        window.__quorvaneTest.store.editor.draft.fields['20_Component1'] = { text: 'EDITED' };
      });
      await page.getByRole('button', { name: 'Save to history' }).click();
      await page.getByRole('heading', { name: 'Editing Account History for' }).waitFor();
      const history = await currentHistory(page);
      const saved = history.days.flatMap((d) => d.transactions).find((e) => e.id === id);
      assert.deepEqual(saved.fields['20_Component1'], { text: 'EDITED' });

      const { name, accounts } = await storeValue(page, () => {
        const store = window.__quorvaneTest.store;
        return { name: store.history, accounts: store.accountsUsing(store.history).length };
      });
      assert.ok(accounts > 0);
      await page.getByRole('button', { name: 'Remove this history' }).click();
      await until(() => session.asked.length > 0, 'the question');
      assert.equal(await storeValue(page, (name) => window.__quorvaneTest.store.findHistory(name) !== undefined, name), true);
      await page.getByRole('button', { name: 'Remove this history' }).click();
      await page.waitForFunction((name) => !window.__quorvaneTest.store.ws.histories.some((h) => h.name === name), name);
      assert.deepEqual(session.asked, [`${accounts} accounts use "${name}". Remove it anyway?`, `${accounts} accounts use "${name}". Remove it anyway?`]);
      const now = await storeValue(page, () => ({ history: window.__quorvaneTest.store.history, first: window.__quorvaneTest.store.ws.histories[0]?.name }));
      assert.equal(now.history, now.first);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });
  it('refuses an amount the workspace cannot hold and a value date a message cannot carry, saying why', async () => {
    const session = await openHistories();
    const { page } = session;
    try {
      await page.getByRole('button', { name: 'New', exact: true }).click();
      await addDay(page, '07/03/2025');
      await newMessage(page, 'Credit (MT910)');
      let dialog = page.getByRole('dialog', { name: 'Quick transaction' });
      const amount = dialog.getByRole('textbox', { name: 'Amount:' });
      const add = dialog.getByRole('button', { name: 'Add' });
      await amount.fill('100000000000000000000000000000');
      await dialog.getByText('Amount is too large: at most 79,228,162,514,264,337,593,543,950,335 either way.').waitFor();
      assert.equal(await add.isDisabled(), true);
      await amount.fill('79228162514264337593543950335');
      await dialog.getByRole('textbox', { name: 'Value date (dd/mm/yyyy):' }).fill('01/01/2080');
      await dialog.getByText("Value date: a message's six-digit date carries only the years 1980 to 2079.").waitFor();
      assert.equal(await add.isDisabled(), true);
      await dialog.getByRole('textbox', { name: 'Value date (dd/mm/yyyy):' }).fill('07/03/2025');
      await add.click();
      await dialog.waitFor({ state: 'detached' });

      await bodyRows(page).nth(0).click();
      await newMessage(page, 'Add customer statement (MT940)');
      dialog = page.getByRole('dialog', { name: 'Quick statement' });
      await dialog.getByRole('textbox', { name: 'Closing ledger adjustment:' }).fill('-100000000000000000000000000000');
      await dialog.getByText('Closing ledger adjustment is too large: at most 79,228,162,514,264,337,593,543,950,335 either way.').waitFor();
      assert.equal(await dialog.getByRole('button', { name: 'Add' }).isDisabled(), true);
      await dialog.getByRole('button', { name: 'Cancel' }).click();

      // What was added saves: a later change still reaches the workspace file.
      await page.getByRole('textbox', { name: 'Description' }).fill('still saved');
      await until(() => readFileSync(join(session.folder, 'workspace.json'), 'utf8').includes('still saved'), 'the save');
      assert.ok(readFileSync(join(session.folder, 'workspace.json'), 'utf8').includes('"79228162514264337593543950335"'));
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('imports entries whose ids repeat on other days with fresh ids, and works on them', async () => {
    const folder = mkdtempSync(join(harness.scratch, 'csv-'));
    const path = join(folder, 'repeats.csv');
    const session = await openHistories({ open: path });
    const { page } = session;
    try {
      const names = await storeValue(page, () => Object.fromEntries(window.__quorvaneTest.store.ws.templates.map((t) => [t.mt, t.name]).reverse()));
      writeFileSync(
        path,
        [
          `0,03/03/2025,MT900,${names.MT900},false,-10`,
          `1,03/03/2025,MT910,${names.MT910},false,20`,
          `0,04/03/2025,MT910,${names.MT910},false,30`,
          `1,04/03/2025,MT950,${names.MT950},false,0,0,0,0,0,0|`,
        ].join('\r\n') + '\r\n',
      );
      await page.getByRole('button', { name: 'New', exact: true }).click();
      await page.getByText('No days yet.').waitFor();
      await page.getByRole('button', { name: 'Import CSV…' }).click();
      await page.waitForFunction(() => document.querySelector('[data-testid="status"]').textContent === 'Imported 4 entries');
      const history = await currentHistory(page);
      assert.deepEqual(
        history.days.map((d) => [d.date, d.transactions.map((e) => [e.id, e.items ?? null])]),
        [
          ['2025-03-03', [[0, null], [1, null]]],
          ['2025-03-04', [[2, null], [3, [2]]]],
        ],
      );

      await page.getByRole('button', { name: '04 March 2025' }).click();
      await figuresShown(page);
      assert.equal((await cells(page, 3))[0], '30.00');
      // The statement opens for editing and lists every confirmation once.
      await bodyRows(page).nth(1).click();
      await page.keyboard.press('Enter');
      const dialog = page.getByRole('dialog', { name: 'Edit statement 3' });
      await dialog.getByText('Reported entries (1), net 30.00').waitFor();
      assert.equal(await dialog.getByRole('table', { name: 'Reported entries' }).locator('tbody tr').count(), 3);
      await dialog.getByRole('button', { name: 'Cancel' }).click();
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('shows and edits a stored history whose ids repeat across days, row by row', async () => {
    const session = await openHistories();
    const { page } = session;
    try {
      await storeValue(page, () => {
        const store = window.__quorvaneTest.store;
        const template = (mt) => store.ws.templates.find((t) => t.mt === mt).name;
        const entry = (id, mt, amount, extra = {}) => ({ id, mt, template: template(mt), amount, fields: {}, ...extra });
        store.ws.histories.push({ name: 'Repeats', description: '', days: [
          { date: '2025-03-03', transactions: [entry(0, 'MT910', '10'), entry(1, 'MT910', '20'), entry(2, 'MT900', '5'), entry(3, 'MT910', '1')] },
          { date: '2025-03-04', transactions: [entry(0, 'MT910', '30'), entry(1, 'MT942', undefined, { items: [0] })] },
        ] });
        store.history = 'Repeats';
        store.day = '2025-03-04';
      });
      await page.getByText('Transactions on 04 March 2025').waitFor();
      await figuresShown(page);
      assert.equal((await cells(page, 3))[0], '30.00');

      await bodyRows(page).nth(1).click();
      await page.keyboard.press('Enter');
      const dialog = page.getByRole('dialog', { name: 'Edit statement 1' });
      await dialog.waitFor();
      assert.equal(await dialog.getByRole('table', { name: 'Reported entries' }).locator('tbody tr').count(), 5);
      await dialog.getByRole('button', { name: 'Cancel' }).click();
      await dialog.waitFor({ state: 'detached' });

      // Moving the credit 0 onto the day that holds another 0 gives it a fresh id there.
      await bodyRows(page).nth(0).click();
      await bodyRows(page).nth(0).click({ button: 'right' });
      await page.getByRole('menu').getByRole('menuitem', { name: 'Move to day…' }).click();
      const prompt = page.getByRole('dialog', { name: 'Move 1 entries' });
      await prompt.getByRole('textbox').fill('03/03/2025');
      await prompt.getByRole('button', { name: 'OK' }).click();
      await prompt.waitFor({ state: 'detached' });
      const history = await currentHistory(page);
      assert.deepEqual(history.days.map((d) => d.transactions.map((e) => e.id)), [[0, 1, 2, 3, 4], [1]]);
      await page.keyboard.press('Delete');
      await bodyRows(page).nth(0).click();
      await page.keyboard.press('Delete');
      await page.getByText('No entries on this day. Use New message to add a debit, a credit or a statement.').waitFor();
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('draws only the days in view of a long history, keeping the current day in view and the focused day drawn', async () => {
    const session = await openHistories();
    const { page } = session;
    try {
      await storeValue(page, () => {
        const store = window.__quorvaneTest.store;
        const start = Date.UTC(2024, 0, 1);
        const days = Array.from({ length: 400 }, (_, i) => ({ date: new Date(start + i * 86_400_000).toISOString().slice(0, 10), transactions: [] }));
        store.ws.histories.push({ name: 'Long', description: '', days });
        store.history = 'Long';
        store.day = undefined;
      });
      const list = page.getByRole('region', { name: 'History Dates' }).getByRole('list');
      const drawn = list.getByRole('listitem');
      await page.getByRole('button', { name: '01 January 2024' }).waitFor();
      assert.ok((await drawn.count()) < 100, 'a few dozen days drawn');
      assert.deepEqual(await drawn.first().evaluate((item) => [item.getAttribute('aria-posinset'), item.getAttribute('aria-setsize')]), ['1', '400']);

      // The focused day stays drawn, and focused, while the list scrolls far from it.
      await page.getByRole('button', { name: '01 January 2024' }).focus();
      await list.evaluate((element) => (element.parentElement.scrollTop = element.offsetHeight));
      await page.getByRole('button', { name: '03 February 2025' }).waitFor();
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), '01 January 2024');
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), '02 January 2024');

      // A day added after the last is made current and scrolled into view.
      await list.evaluate((element) => (element.parentElement.scrollTop = 0));
      await addDay(page, '01/06/2025');
      await page.getByText('Transactions on 01 June 2025').waitFor();
      const added = page.getByRole('button', { name: '01 June 2025' });
      assert.equal(await added.getAttribute('aria-current'), 'true');
      const [box, view] = [await added.boundingBox(), await list.evaluate((element) => element.parentElement.getBoundingClientRect().toJSON())];
      assert.ok(box.y >= view.top && box.y + box.height <= view.bottom, 'the new day is in view');
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('proposes the last storable day after 31/12/9999, and refuses to shift past it, saying which day would leave', async () => {
    const session = await openHistories();
    const { page, folder } = session;
    try {
      await page.getByRole('button', { name: 'New', exact: true }).click();
      await addDay(page, '31/12/9999');
      await page.getByRole('button', { name: 'Day', exact: true }).click();
      let prompt = page.getByRole('dialog', { name: 'History date' });
      assert.equal(await prompt.getByRole('textbox').inputValue(), '31/12/9999');
      await prompt.getByRole('button', { name: 'OK' }).click();
      await prompt.waitFor({ state: 'detached' });
      assert.deepEqual((await currentHistory(page)).days.map((d) => d.date), ['9999-12-31']);
      const name = (await currentHistory(page)).name;
      await savedWhen(folder, (ws) => ws.histories.some((h) => h.name === name && h.days[0]?.date === '9999-12-31'));

      await page.getByRole('button', { name: 'Shift…' }).click();
      prompt = page.getByRole('dialog', { name: 'Move dates' });
      await prompt.getByRole('button', { name: 'OK' }).click();
      const refused = prompt.getByRole('alert');
      assert.equal(await refused.textContent(), 'Moving 31/12/9999 by 1 day would leave the calendar, which ends on 31/12/9999.');
      assert.equal(await prompt.getByRole('textbox').getAttribute('aria-invalid'), 'true');
      // The reason goes as the text changes; a shift back is taken.
      await prompt.getByRole('textbox').fill('-1');
      await refused.waitFor({ state: 'detached' });
      await prompt.getByRole('button', { name: 'OK' }).click();
      await prompt.waitFor({ state: 'detached' });
      await savedWhen(folder, (ws) => ws.histories.some((h) => h.name === name && h.days[0]?.date === '9999-12-30'));
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });
});
