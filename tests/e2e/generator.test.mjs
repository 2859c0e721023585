// The Transaction Generator as a user works it, with the real engine and host: choosing an
// account, reading its balances, previewing entries, generating them into files and reading the
// report.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { changeWorkspace, engine, filesBelow as filesUnder, until, useInterface } from './harness.mjs';

const harness = useInterface();

/** Every file below a folder, as sorted paths relative to it. */
const filesBelow = (folder) => filesUnder(folder, { relative: true });

/** Opens the page on the sample workspace with an output folder of the test's own. */
function openGenerator(options = {}) {
  return harness.openPage({ label: 'Transaction Generator', heading: 'Transaction generator', ...options, output: options.output ?? true });
}

const entries = (page) => page.getByRole('table', { name: 'Entries' });
const bodyRows = (page) => entries(page).locator('tbody tr:not(.spacer-row)');


async function chooseAccount(page, label) {
  const account = page.getByRole('combobox', { name: 'Account' });
  const value = await account.locator('option', { hasText: label }).first().getAttribute('value');
  await account.selectOption(value);
}

describe('Transaction Generator', () => {
  it('shows the first account with the balances the engine computes, in its currency decimals', async () => {
    const session = await openGenerator();
    const { page } = session;
    try {
      const state = await page.evaluate(() => {
        const store = window.__quorvaneTest.store;
        const account = store.ws.environments[0].users[0].accounts[0];
        return { target: store.target, env: store.ws.environments[0].name, user: store.ws.environments[0].users[0].name, key: `${account.bic}/${account.number}` };
      });
      assert.deepEqual(state.target, { environment: state.env, user: state.user, account: state.key });
      assert.equal(await page.getByRole('combobox', { name: 'Environment' }).inputValue(), state.env);

      for (const currency of ['GBP', 'JPY']) {
        await chooseAccount(page, `· ${currency}`);
        const { history, templates, settings, account } = await page.evaluate((currency) => {
          const store = window.__quorvaneTest.store;
          const account = store.ws.environments[0].users[0].accounts.find((a) => a.currency === currency);
          return { history: store.findHistory(account.history), templates: store.ws.templates, settings: store.ws.settings, account };
        }, currency);
        const answer = await engine(page, 'balances', { history, templates, statementStart: settings.statementStart, currency });
        const rows = answer.ok;
        await page.waitForFunction((n) => document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row)').length === n, Math.min(rows.length, 40));
        const first = bodyRows(page).first();
        const cells = await first.locator('td').allTextContents();
        assert.equal(cells[2], account.number);
        assert.equal(cells[3].trim().replace(/\s+/g, ' '), `[Id: ${rows[0].id}, Type: ${rows[0].mt}]`);
        const closing = cells[5];
        const [whole, fraction] = rows[0].closingLedger.replace('-', '').split('.');
        const digits = currency === 'JPY' ? 0 : 2;
        assert.match(closing, digits ? /^-?[\d,]+\.\d\d$/ : /^-?[\d,]+$/, `${currency} figure ${closing}`);
        assert.equal(closing.replace(/[-,]/g, '').split('.')[0], String(BigInt(whole) + (digits === 0 && (fraction ?? '0')[0] >= '5' ? 1n : 0n)));
      }
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('previews the entry selected last, with its check badge and findings', async () => {
    const session = await openGenerator();
    const { page } = session;
    try {
      await bodyRows(page).nth(3).waitFor();
      const ids = await page.evaluate(() => [...document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row) td:nth-child(4)')].map((td) => td.textContent.match(/Id: (\d+)/)[1]));
      const preview = page.getByRole('region', { name: 'Message preview' });
      // Nothing selected: the first row's entry.
      await preview.getByText(`· entry ${ids[0]}`).waitFor();
      await bodyRows(page).nth(1).click({ modifiers: ['Control'] });
      await bodyRows(page).nth(3).click({ modifiers: ['Control'] });
      await preview.getByText(`· entry ${ids[3]}`).waitFor();
      await bodyRows(page).nth(3).click({ modifiers: ['Control'] });
      await preview.getByText(`· entry ${ids[1]}`).waitFor();
      await page.getByTestId('preview-fin').waitFor();
      const fin = await page.getByTestId('preview-fin').textContent();
      assert.match(fin, /^\{1:F01/);
      const badge = preview.locator('.badge').first();
      assert.match(await badge.textContent(), /^(valid|\d+ errors?)$/);
      const checks = page.getByRole('region', { name: 'Checks' });
      if ((await badge.textContent()) === 'valid') {
        await checks.getByText('No issues: the message follows the SR 2025 format, structure and network rules.').waitFor();
      }
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('previews a statement as the engine renders it from the whole workspace', async () => {
    const session = await openGenerator();
    const { page } = session;
    try {
      await bodyRows(page).first().waitFor();
      const wanted = await page.evaluate(() => {
        const store = window.__quorvaneTest.store;
        const { environment, user, account } = store.target;
        const history = store
          .findUser(environment, user)
          .accounts.find((candidate) => `${candidate.bic}/${candidate.number}` === account).history;
        const entries = store.findHistory(history).days.flatMap((day) => day.transactions);
        const statement = entries.find((entry) => entry.mt !== 'MT900' && entry.mt !== 'MT910' && (entry.items ?? []).length > 0);
        return { environment, user, account, history, id: statement.id };
      });
      await bodyRows(page).filter({ hasText: `[Id: ${wanted.id}, Type: ` }).click();
      await page.getByRole('region', { name: 'Message preview' }).getByText(`· entry ${wanted.id}`).waitFor();
      const whole = await page.evaluate(() => window.__quorvaneTest.store.snapshot());
      const answer = await engine(page, 'renderEntry', { workspace: whole, ...wanted });
      // The preview asks with less of the workspace; what it shows must not differ.
      await page.waitForFunction(
        (fin) => (document.querySelector('[data-testid="preview-fin"]')?.textContent ?? '').replace(/\r?\n/g, '') === fin.replace(/\r?\n/g, ''),
        answer.ok.fin,
      );
      assert.match(answer.ok.fin, /:61:/);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('generates the selected entries into their files, ticks them and reports each file', async () => {
    const revealed = [];
    const session = await openGenerator({
      override: (command, _cmd, payload) => {
        if (command !== 'opener.revealPath') return undefined;
        revealed.push(JSON.parse(payload.path));
        return '{"ok":null}';
      },
    });
    const { page, output } = session;
    try {
      await bodyRows(page).nth(2).waitFor();
      await bodyRows(page).nth(0).click();
      await bodyRows(page).nth(2).click({ modifiers: ['Shift'] });
      await page.getByRole('button', { name: 'Generate selected' }).click();
      const dialog = page.getByRole('dialog', { name: 'Generated messages' });
      await dialog.waitFor();
      assert.equal(await dialog.locator('header').textContent(), '3 messages generated');
      const files = filesBelow(output);
      assert.equal(files.length, 3);
      const listed = await dialog.getByRole('table', { name: 'Files' }).locator('tbody tr td:first-child').allTextContents();
      assert.deepEqual(listed.sort(), files.map((f) => f.split('/').at(-1)).sort());
      for (const check of await dialog.locator('tbody tr td:nth-child(2)').allTextContents()) assert.match(check, /^(valid|\d+ errors?)$/);
      assert.match(await page.getByTestId('status').textContent(), new RegExp(`^Generated 3 messages into ${output}$`));
      assert.ok(readFileSync(join(output, files[0]), 'utf8').includes('\r\n'));

      await dialog.getByRole('button', { name: 'Show in Folder' }).click();
      await until(() => revealed.length > 0, 'the reveal');
      assert.deepEqual(revealed, [output]);
      await dialog.getByRole('button', { name: 'Done' }).click();
      await dialog.waitFor({ state: 'detached' });
      const ticks = await bodyRows(page).getByRole('checkbox', { name: 'Generated' }).evaluateAll((boxes) => boxes.map((box) => box.checked));
      assert.deepEqual(ticks.slice(0, 4), [true, true, true, false]);

      await page.getByRole('button', { name: 'Reset used' }).click();
      await page.waitForFunction(() => [...document.querySelectorAll('table[aria-label="Entries"] input[type="checkbox"]')].every((box) => !box.checked));
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('shows a missing history in the table, and generating it writes nothing', async () => {
    const session = await openGenerator();
    const { page, output } = session;
    try {
      await changeWorkspace(page, () => {
        window.__quorvaneTest.store.ws.environments[0].users[0].accounts[0].history = 'Gone';
      });
      await entries(page).getByText('Account history "Gone" does not exist.').waitFor();
      assert.equal(await page.getByTestId('preview-fin').count(), 0);
      await page.getByRole('button', { name: 'Generate all' }).click();
      await page.getByRole('dialog', { name: 'Generated messages' }).getByText('Nothing generated').waitFor();
      const status = await page.getByTestId('status').textContent();
      assert.match(status, /Gone/);
      assert.deepEqual(filesBelow(output), []);
    } finally {
      await harness.close(session);
    }
  });

  it('reports a failed write and ticks nothing; a blank output folder writes to the default one', async () => {
    const blocked = join(mkdtempSync(join(harness.scratch, 'blocked-')), 'file');
    writeFileSync(blocked, 'not a folder');
    const session = await openGenerator({ output: blocked });
    const { page } = session;
    try {
      await bodyRows(page).first().waitFor();
      await page.getByRole('button', { name: 'Generate all' }).click();
      await page.waitForFunction(() => document.querySelector('[data-testid="status"]').textContent.startsWith('Generation failed: '));
      assert.equal(await page.getByRole('dialog').count(), 0);
      assert.equal(await bodyRows(page).getByRole('checkbox', { checked: true }).count(), 0);

      const defaultOutput = await page.evaluate(() => {
        const store = window.__quorvaneTest.store;
        store.ws.settings.outputFolder = '';
        return store.info.outputDir;
      });
      await bodyRows(page).first().dblclick();
      const dialog = page.getByRole('dialog', { name: 'Generated messages' });
      await dialog.getByText('1 message generated').waitFor();
      assert.equal(await dialog.locator('.mono').first().textContent(), defaultOutput);
      assert.equal(filesBelow(defaultOutput).length >= 1, true);
      assert.equal(await page.getByTestId('status').textContent(), `Generated 1 message into ${defaultOutput}`);
    } finally {
      await harness.close(session);
    }
  });
  it('empties the selection when the target account changes, also on coming back', async () => {
    const session = await openGenerator();
    const { page } = session;
    try {
      const accounts = await page.getByRole('combobox', { name: 'Account' }).locator('option').evaluateAll((options) => options.map((o) => o.value));
      assert.ok(accounts.length >= 2);
      await bodyRows(page).nth(1).waitFor();
      await bodyRows(page).nth(0).click();
      await bodyRows(page).nth(1).click({ modifiers: ['Control'] });
      await page.waitForFunction(() => document.querySelectorAll('table[aria-label="Entries"] tbody tr[aria-selected="true"]').length === 2);
      const account = page.getByRole('combobox', { name: 'Account' });
      await account.selectOption(accounts[1]);
      await page.waitForFunction(() => document.querySelectorAll('table[aria-label="Entries"] tbody tr[aria-selected="true"]').length === 0);
      await account.selectOption(accounts[0]);
      await bodyRows(page).nth(1).waitFor();
      assert.equal(await entries(page).locator('tbody tr[aria-selected="true"]').count(), 0);
      assert.ok(await page.getByRole('button', { name: 'Generate selected' }).isDisabled());
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('shows a refused balances request on the status line', async () => {
    const session = await openGenerator({
      override: (command, cmd) => (command === 'engine' && cmd === 'balances' ? JSON.stringify({ error: 'balances refused for the test' }) : undefined),
    });
    const { page } = session;
    try {
      await page.waitForFunction(() => document.querySelector('[data-testid="status"]').textContent === 'balances refused for the test');
    } finally {
      await harness.close(session);
    }
  });

  it('shows a history whose ids repeat on other days, row by row', async () => {
    const session = await openGenerator();
    const { page } = session;
    try {
      await bodyRows(page).first().waitFor();
      await changeWorkspace(page, () => {
        const store = window.__quorvaneTest.store;
        const entry = (id, amount) => ({ id, mt: 'MT910', template: store.ws.templates.find((t) => t.mt === 'MT910').name, amount, fields: {} });
        store.ws.histories.push({ name: 'Repeats', description: '', days: [
          { date: '2025-03-03', transactions: [entry(0, '10'), entry(1, '20')] },
          { date: '2025-03-04', transactions: [entry(0, '30'), entry(1, '40')] },
        ] });
      });
      // The account moves to it once the workspace has taken the new history in, as in use.
      await changeWorkspace(page, () => {
        window.__quorvaneTest.store.ws.environments[0].users[0].accounts[0].history = 'Repeats';
      });
      await page.waitForFunction(() => document.querySelectorAll('table[aria-label="Entries"] tbody tr:not(.spacer-row)').length === 4);
      const dates = await bodyRows(page).locator('td:nth-child(2)').allTextContents();
      assert.deepEqual(dates, ['03 March 2025', '03 March 2025', '04 March 2025', '04 March 2025']);
      await bodyRows(page).nth(3).click();
      await page.getByRole('region', { name: 'Message preview' }).getByText('· entry 1').waitFor();
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });
});
