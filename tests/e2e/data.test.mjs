// The Data Designer as a user works it, with the real engine and host: building environments,
// users and accounts, batch edits, generating statements of chosen accounts, and moving the
// dataset out to a CSV file and back.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { answerDialogs, filesBelow, savedWhen, until, useInterface } from './harness.mjs';

const harness = useInterface();

/** The page shown first, with the native dialogs answered from `answers` (default Yes). */
function openDesigner(answers = {}) {
  return harness.openPage({ heading: 'Data Designer', override: answerDialogs(answers) });
}

const tree = (page) => page.getByRole('tree', { name: 'Environments and users' });
const treeItem = (page, name) => tree(page).getByRole('treeitem', { name, exact: true });
const status = (page) => page.getByTestId('status');
const accountRows = (page) => page.getByRole('table', { name: 'Accounts' }).locator('tbody tr:not(.spacer-row)');

async function waitForStatus(page, text) {
  await page.waitForFunction((want) => document.querySelector('[data-testid="status"]').textContent === want, text);
}

function store(page, read) {
  return page.evaluate(read);
}

async function chooseOption(select, labelStart) {
  const value = await select.locator('option').filter({ hasText: labelStart }).first().getAttribute('value');
  await select.selectOption(value);
}

describe('Data Designer', () => {
  it('builds an environment, a user and two accounts, batch-edits them and generates only their statements', async () => {
    const answers = {};
    const session = await openDesigner(answers);
    const { page } = session;
    const output = mkdtempSync(join(harness.scratch, 'out-'));
    try {
      await page.evaluate((folder) => (window.__quorvaneTest.store.ws.settings.outputFolder = folder), output);

      // A new environment starts renaming, its text selected: typing replaces it, Enter commits.
      await page.getByRole('button', { name: 'Environment', exact: true }).click();
      const field = page.getByRole('textbox', { name: 'New name' });
      assert.equal(await field.inputValue(), 'New environment');
      await page.keyboard.type('QA-Env');
      await page.keyboard.press('Enter');
      await treeItem(page, 'QA-Env').waitFor();
      // Escape keeps the new name; the next one gets " 2"; leaving the field commits.
      await page.getByRole('button', { name: 'Environment', exact: true }).click();
      await page.keyboard.type('Thrown away');
      await page.keyboard.press('Escape');
      await treeItem(page, 'New environment').waitFor();
      await page.getByRole('button', { name: 'Environment', exact: true }).click();
      assert.equal(await field.inputValue(), 'New environment 2');
      await field.fill('Second');
      await page.keyboard.press('Tab');
      await treeItem(page, 'Second').waitFor();
      // Renaming to a taken name keeps the old one, by the tree and by the environment panel.
      await treeItem(page, 'Second').getByText('Second').dblclick();
      await field.fill('QA-Env');
      await page.keyboard.press('Enter');
      await treeItem(page, 'Second').waitFor();
      const panel = page.getByRole('region', { name: 'Environment: Second' });
      await panel.getByRole('textbox', { name: 'Name:' }).fill('QA-Env');
      await panel.getByRole('textbox', { name: 'Name:' }).press('Enter');
      assert.equal(await panel.getByRole('textbox', { name: 'Name:' }).inputValue(), 'Second');
      await panel.getByText('0 users · 0 accounts. Select a user to edit their accounts.').waitFor();

      // A user of QA-Env, renamed in place.
      await treeItem(page, 'QA-Env').getByText('QA-Env').click();
      await page.getByRole('button', { name: 'User', exact: true }).click();
      await page.keyboard.type('tester@example.com');
      await page.keyboard.press('Enter');
      await treeItem(page, 'tester@example.com').waitFor();
      const accounts = page.getByRole('region', { name: 'Account details for user: tester@example.com' });
      await accounts.getByText('No accounts yet. Fill in the form below and press Add.').waitFor();

      // Two accounts through the form; a bad BIC shows its problem and disables "Add".
      const bic = accounts.getByRole('textbox', { name: 'BIC:' });
      const number = accounts.getByRole('textbox', { name: 'Account number:' });
      const history = accounts.getByRole('combobox', { name: 'Account history:' });
      const add = accounts.getByRole('button', { name: 'Add', exact: true });
      await bic.fill('kavrgb2');
      await number.fill('111');
      await chooseOption(history, '0002_IntradayReporting');
      await accounts.getByText('BIC: 8 or 11 characters (4!a2!a2!c[3!c])').waitFor();
      assert.equal(await add.isDisabled(), true);
      await bic.fill('kavrgb20xxx');
      assert.equal(await add.isDisabled(), false);
      await add.click();
      await accounts.getByRole('button', { name: 'Update', exact: true }).waitFor();
      await accounts.getByRole('button', { name: 'New', exact: true }).click();
      assert.equal(await bic.inputValue(), '');
      await bic.fill('MRDNDEF0');
      await number.fill('222');
      await accounts.getByRole('combobox', { name: 'Currency:' }).selectOption('EUR');
      await add.click();
      assert.deepEqual(
        await accountRows(page).evaluateAll((rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent.trim()))),
        [
          ['KAVRGB20XXX', '111', 'GBP', '0002_IntradayReporting', '0 / 8'],
          ['MRDNDEF0', '222', 'EUR', '0002_IntradayReporting', '0 / 8'],
        ],
      );

      // Both selected: batch mode, different currencies show "(unchanged)"; both move history.
      await accountRows(page).nth(0).click();
      await accountRows(page).nth(1).click({ modifiers: ['Shift'] });
      assert.equal(await bic.inputValue(), '(Batch edit)');
      assert.equal(await bic.isDisabled(), true);
      assert.equal(await accounts.getByRole('combobox', { name: 'Currency:' }).evaluate((s) => s.selectedOptions[0].textContent), '(unchanged)');
      await chooseOption(history, '0001_BasicDay');
      await accounts.getByRole('button', { name: 'Update', exact: true }).click();
      await waitForStatus(page, 'Updated 2 accounts');
      assert.deepEqual(
        await store(page, () => window.__quorvaneTest.store.findUser('QA-Env', 'tester@example.com').accounts.map((a) => [a.bic, a.number, a.currency, a.history])),
        [
          ['KAVRGB20XXX', '111', 'GBP', '0001_BasicDay'],
          ['MRDNDEF0', '222', 'EUR', '0001_BasicDay'],
        ],
      );

      // Statements only: of each account's seven entries, its two MT940s.
      await page.getByRole('checkbox', { name: 'Statements only' }).check();
      await page.getByRole('button', { name: 'Generate', exact: true }).click();
      const menu = page.getByRole('menu', { name: 'Generate' });
      assert.equal(await menu.getByRole('menuitem', { name: 'Open in Transaction Generator' }).isDisabled(), true);
      await menu.getByRole('menuitem', { name: 'Generate selected accounts' }).click();
      const report = page.getByRole('dialog', { name: 'Generated messages' });
      await report.getByText('4 messages generated').waitFor();
      const files = filesBelow(output);
      assert.equal(files.length, 4);
      for (const file of files) assert.match(readFileSync(file, 'utf8'), /\{2:[IO]940/, file);
      await report.getByRole('button', { name: 'Done' }).click();
      assert.deepEqual((await accountRows(page).locator('td:last-child').allTextContents()).map((t) => t.trim()), ['2 / 7', '2 / 7']);

      // What lands on disk: the batch edit and the marks, then a receiving gateway typed in the
      // environment, with nothing else of the environment written again differently.
      const qaEnv = (ws) => ws.environments.find((env) => env.name === 'QA-Env');
      const onDisk = await savedWhen(session.folder, (ws) => qaEnv(ws)?.users[0]?.accounts.every((a) => a.history === '0001_BasicDay' && a.used?.length === 2));
      await treeItem(page, 'QA-Env').getByText('QA-Env').click();
      await page.getByRole('textbox', { name: 'Receiving gateway BIC:' }).pressSequentially('crptgb20');
      const typed = await savedWhen(session.folder, (ws) => qaEnv(ws)?.receiverBic === 'crptgb20');
      assert.deepEqual(qaEnv(typed), { ...qaEnv(onDisk), receiverBic: 'crptgb20' });

      // Removing the environment asks with its counts; No keeps it, Yes removes it.
      await treeItem(page, 'QA-Env').getByText('QA-Env').click();
      answers.yes = false;
      await page.getByRole('button', { name: 'Remove the selected user or environment' }).click();
      await until(() => answers.asked.length === 1);
      assert.deepEqual(answers.asked, ['Remove the environment "QA-Env" with 1 users and 2 accounts?']);
      await treeItem(page, 'QA-Env').waitFor();
      answers.yes = true;
      await page.getByRole('button', { name: 'Remove the selected user or environment' }).click();
      await treeItem(page, 'QA-Env').waitFor({ state: 'detached' });
      const first = await store(page, () => window.__quorvaneTest.store.ws.environments[0].name);
      assert.equal(await store(page, () => window.__quorvaneTest.store.env), first);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('exports the dataset, and importing it into an emptied workspace gives the same accounts back', async () => {
    const answers = {};
    const session = await openDesigner(answers);
    const { page } = session;
    const folder = mkdtempSync(join(harness.scratch, 'csv-'));
    const path = join(folder, 'dataset.csv');
    const shape = () =>
      window.__quorvaneTest.store.ws.environments.map((env) => ({
        name: env.name,
        users: env.users.map((user) => ({ name: user.name, accounts: user.accounts.map(({ bic, number, currency, history }) => ({ bic, number, currency, history })) })),
      }));
    try {
      const before = await store(page, shape);
      answers.save = path;
      await page.getByRole('button', { name: 'CSV', exact: true }).click();
      await page.getByRole('menu', { name: 'CSV' }).getByRole('menuitem', { name: 'Export dataset…' }).click();
      await waitForStatus(page, `Exported to ${path}`);
      assert.ok(readFileSync(path, 'utf8').length > 0);

      // Remove everything through the tree, each time with its question.
      for (const env of before) {
        await treeItem(page, env.name).getByText(env.name, { exact: true }).click();
        await page.getByRole('button', { name: 'Remove the selected user or environment' }).click();
        await treeItem(page, env.name).waitFor({ state: 'detached' });
      }
      assert.equal(answers.asked.length, before.length);
      await page.getByText('Add an environment to start: environments hold users, users hold the accounts that receive messages.').waitFor();

      // A file the engine refuses changes nothing and says why.
      const bad = join(folder, 'bad.csv');
      writeFileSync(bad, 'only,three,fields\n');
      answers.open = bad;
      await page.getByRole('button', { name: 'CSV', exact: true }).click();
      await page.getByRole('menuitem', { name: 'Import dataset (all environments)…' }).click();
      await page.waitForFunction(() => document.querySelector('[data-testid="status"]').textContent.startsWith('Import failed: line 1'));
      assert.deepEqual(await store(page, shape), []);

      answers.open = path;
      await page.getByRole('button', { name: 'CSV', exact: true }).click();
      await page.getByRole('menuitem', { name: 'Import dataset (all environments)…' }).click();
      const total = before.reduce((sum, env) => sum + env.users.reduce((n, user) => n + user.accounts.length, 0), 0);
      await waitForStatus(page, `Imported ${total} accounts`);
      assert.deepEqual(await store(page, shape), before);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('hands an account over to the Transaction Generator and its history to the Account Histories', async () => {
    const session = await openDesigner();
    const { page } = session;
    const view = () => store(page, () => window.__quorvaneTest.store.view);
    const backToDesigner = () => page.getByRole('button', { name: 'Data Designer' }).click();
    try {
      const { env, user, key, history } = await store(page, () => {
        const s = window.__quorvaneTest.store;
        const a = s.findUser(s.env, s.user).accounts[1];
        return { env: s.env, user: s.user, key: `${a.bic}/${a.number}`, history: a.history };
      });
      // A currency the list lacks shows in the choice, and "Update" keeps it.
      await page.evaluate(() => {
        const s = window.__quorvaneTest.store;
        s.findUser(s.env, s.user).accounts[1].currency = 'XBT';
      });
      await accountRows(page).nth(1).click();
      assert.equal(await page.getByRole('combobox', { name: 'Currency:' }).inputValue(), 'XBT');
      await page.getByRole('button', { name: 'Update', exact: true }).click();
      assert.equal(await store(page, () => window.__quorvaneTest.store.findUser(window.__quorvaneTest.store.env, window.__quorvaneTest.store.user).accounts[1].currency), 'XBT');

      await page.getByRole('button', { name: 'Edit History' }).click();
      assert.equal(await view(), 'histories');
      // The day is cleared for the Account Histories, which then shows that history's first day.
      assert.equal(await store(page, () => window.__quorvaneTest.store.history), history);
      await page.getByRole('heading', { name: 'Editing Account History for' }).waitFor();

      await backToDesigner();
      await page.getByRole('button', { name: 'New History' }).click();
      assert.equal(await view(), 'histories');
      const created = await store(page, () => {
        const s = window.__quorvaneTest.store;
        return { current: s.history, last: s.ws.histories.at(-1) };
      });
      assert.deepEqual(created, { current: 'New history', last: { name: 'New history', description: '', days: [] } });

      await backToDesigner();
      await accountRows(page).nth(1).dblclick();
      await page.getByRole('heading', { name: 'Transaction generator' }).waitFor();
      assert.deepEqual(await store(page, () => window.__quorvaneTest.store.target), { environment: env, user, account: key });
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('imports accounts into the user once per key, and asks before removing several', async () => {
    const answers = {};
    const session = await openDesigner(answers);
    const { page } = session;
    const folder = mkdtempSync(join(harness.scratch, 'csv-'));
    try {
      const { user, existing } = await store(page, () => {
        const s = window.__quorvaneTest.store;
        const a = s.findUser(s.env, s.user).accounts[0];
        return { user: s.user, existing: `${a.bic},${a.number},${a.currency},${a.history}` };
      });
      const file = join(folder, 'accounts.csv');
      writeFileSync(file, `${existing}\nnewbgb22,900,eur,0001_BasicDay\nNEWBGB22,900,USD,0001_BasicDay\n`);
      answers.open = file;
      const count = await accountRows(page).count();
      await page.getByRole('button', { name: 'CSV', exact: true }).click();
      await page.getByRole('menuitem', { name: 'Import accounts into this user…' }).click();
      await waitForStatus(page, `Imported 3 accounts into ${user}`);
      assert.equal(await accountRows(page).count(), count + 1);
      assert.deepEqual((await accountRows(page).last().locator('td').allTextContents()).slice(0, 3), ['NEWBGB22', '900', 'EUR']);

      // One account goes without a question; three ask first.
      await accountRows(page).last().click();
      await page.getByRole('button', { name: 'Remove', exact: true }).click();
      await page.waitForFunction((n) => document.querySelectorAll('table[aria-label="Accounts"] tbody tr:not(.spacer-row)').length === n, count);
      assert.deepEqual(answers.asked, []);
      await accountRows(page).nth(0).click();
      await accountRows(page).nth(2).click({ modifiers: ['Shift'] });
      answers.yes = false;
      await page.getByRole('button', { name: 'Remove', exact: true }).click();
      await until(() => answers.asked.length === 1);
      assert.deepEqual(answers.asked, ['Remove 3 accounts?']);
      assert.equal(await accountRows(page).count(), count);
      answers.yes = true;
      await page.getByRole('button', { name: 'Remove', exact: true }).click();
      await page.waitForFunction((n) => document.querySelectorAll('table[aria-label="Accounts"] tbody tr:not(.spacer-row)').length === n, count - 3);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });
  it('leaves batch mode when another user is chosen, and stores the currency it shows', async () => {
    const session = await openDesigner();
    const { page } = session;
    try {
      const { env, user } = await store(page, () => {
        const ws = window.__quorvaneTest.store.ws;
        return { env: ws.environments[0].name, user: ws.environments[0].users[0].name };
      });
      await treeItem(page, env).getByText(env, { exact: true }).click();
      const twisty = treeItem(page, env).getByRole('button', { name: 'Expand' });
      if (await twisty.count()) await twisty.click();
      await treeItem(page, user).getByText(user, { exact: true }).click();
      await accountRows(page).nth(2).waitFor();
      await accountRows(page).nth(0).click();
      await accountRows(page).nth(2).click({ modifiers: ['Shift'] });
      const bic = page.getByRole('textbox', { name: 'BIC:' });
      assert.equal(await bic.inputValue(), '(Batch edit)');

      // Another user: a new one, named in place.
      await page.getByRole('button', { name: 'User', exact: true }).click();
      await page.keyboard.type('other@example.com');
      await page.keyboard.press('Enter');
      const accounts = page.getByRole('region', { name: 'Account details for user: other@example.com' });
      await accounts.getByText('No accounts yet. Fill in the form below and press Add.').waitFor();
      assert.equal(await bic.inputValue(), '');
      assert.equal(await bic.isDisabled(), false);
      const currency = accounts.getByRole('combobox', { name: 'Currency:' });
      const shown = await currency.evaluate((s) => s.selectedOptions[0].textContent);
      assert.equal(shown, 'GBP');
      await bic.fill('KAVRGB20');
      await accounts.getByRole('textbox', { name: 'Account number:' }).fill('999');
      await chooseOption(accounts.getByRole('combobox', { name: 'Account history:' }), '0002_IntradayReporting');
      await accounts.getByRole('button', { name: 'Add', exact: true }).click();
      await accounts.getByRole('button', { name: 'Update', exact: true }).waitFor();
      const stored = await store(page, () => window.__quorvaneTest.store.findUser(window.__quorvaneTest.store.env, 'other@example.com').accounts);
      assert.deepEqual(stored.map((a) => [a.bic, a.number, a.currency]), [['KAVRGB20', '999', shown]]);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });
});
