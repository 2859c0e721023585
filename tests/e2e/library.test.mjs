// The Message Library as a user works it, with the real engine: the 68 sample messages, the
// filter and the type choice, the selected message with its findings, and handing a message to
// the editor.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { startedScreen, useInterface } from './harness.mjs';

const harness = useInterface();

const NO_ISSUES = 'No issues: the message follows the SR 2025 format, structure and network rules.';

async function openLibrary(options = {}) {
  const session = await harness.openPage({ label: 'Message Library', heading: 'Message Library', ...options });
  await table(session.page).locator('tbody tr').first().waitFor();
  return session;
}

const table = (page) => page.getByRole('table', { name: 'Sample messages' });
/** The number of rows the table holds (it draws only those in view). */
const rowCount = async (page) => Number(await table(page).getAttribute('aria-rowcount')) - 1;
const store = (page, read) => page.evaluate(read);

describe('Message Library', () => {
  it('lists the 68 sample messages and narrows them by filter and type', async () => {
    const session = await openLibrary();
    const { page } = session;
    try {
      await page.getByText('68 sample messages from Dastrel, corrected to SR 2025').waitFor();
      assert.equal(await rowCount(page), 68);
      const first = await table(page).locator('tbody tr').first().locator('td').allTextContents();
      assert.deepEqual(first, ['0002', 'MT940', 'basic initial']);

      const type = page.getByRole('combobox', { name: 'Type' });
      const options = await type.locator('option').allTextContents();
      assert.equal(options[0], 'All types');
      assert.match(options.find((o) => o.startsWith('Mini-statement (MT942)')), /^Mini-statement \(MT942\) · \d+$/);
      const mt942 = Number(options.find((o) => o.startsWith('Mini-statement')).split(' · ')[1]);
      assert.equal(options.slice(1).reduce((sum, o) => sum + Number(o.split(' · ')[1]), 0), 68);

      await page.getByRole('searchbox', { name: 'Filter' }).fill('BASIC');
      await page.waitForFunction(() => document.querySelector('table[aria-label="Sample messages"]').getAttribute('aria-rowcount') !== '69');
      const basic = await rowCount(page);
      assert.ok(basic > 0 && basic < 68, `${basic} basic entries`);
      // The counts of the type choice ignore the filter.
      assert.deepEqual(await type.locator('option').allTextContents(), options);

      await type.selectOption({ label: options.find((o) => o.startsWith('Mini-statement')) });
      await page.waitForFunction((n) => Number(document.querySelector('table[aria-label="Sample messages"]').getAttribute('aria-rowcount')) - 1 < n, basic);
      const types = await table(page).locator('tbody tr td:nth-child(2)').allTextContents();
      assert.ok(types.length > 0 && types.length < mt942);
      assert.ok(types.every((t) => t === 'MT942'));
      const covers = await table(page).locator('tbody tr td:nth-child(3)').allTextContents();
      assert.ok(covers.every((c) => c.startsWith('basic')), covers.join(', '));

      // The selected message stays shown while the filter hides its row.
      await page.getByRole('region', { name: '0002_940_basic_initial' }).waitFor();
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('shows the selected message with its findings, and keeps the choice across a page change', async () => {
    const session = await openLibrary();
    const { page } = session;
    try {
      const checks = page.getByRole('region', { name: 'Checks' });
      assert.equal(await store(page, () => window.__quorvaneTest.store.libraryName), '0002_940_basic_initial');
      await checks.getByText(NO_ISSUES).waitFor();
      assert.equal(await table(page).locator('tbody tr[aria-selected="true"] td').first().textContent(), '0002');
      await checks.getByText('Balance-only statements keep a warning on purpose: they test balance updates without entries.', { exact: false }).waitFor();

      await page.getByRole('searchbox', { name: 'Filter' }).fill('0048');
      await table(page).getByRole('row', { name: /0048/ }).click();
      const text = page.getByRole('region', { name: '0048_950_basic+64_1' }).getByTestId('library-text');
      assert.match(await text.textContent(), /^\{1:F01.*\n:20:VIWP107020935889\n/s);
      await checks.getByRole('button', { name: /^Warning :62F: opening balance/ }).waitFor();
      assert.equal(await checks.getByText(NO_ISSUES).count(), 0);

      await page.getByRole('button', { name: 'Validator' }).click();
      await page.getByRole('button', { name: 'Message Library' }).click();
      await page.getByRole('region', { name: '0048_950_basic+64_1' }).waitFor();
      // Filter and type start afresh.
      assert.equal(await page.getByRole('searchbox', { name: 'Filter' }).inputValue(), '');
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('opens the selected message in the editor, by button or double-click', async () => {
    const session = await openLibrary();
    const { page } = session;
    try {
      const library = await page.evaluate(async () => JSON.parse(await window.__quorvaneShell('engine', { cmd: '"library"', args: 'null' })).ok);
      await page.getByRole('region', { name: 'Checks' }).getByText(NO_ISSUES).waitFor();
      await page.getByRole('button', { name: 'Open in editor' }).click();
      await page.waitForFunction(() => window.__quorvaneTest.store.view === 'editor');
      const opened = await store(page, () => {
        const s = window.__quorvaneTest.store;
        return { mt: s.editor.draft?.mt, path: s.editor.draftPath ?? null };
      });
      assert.deepEqual(opened, { mt: library[0].mt, path: null });

      await page.getByRole('button', { name: 'Message Library' }).click();
      await table(page).getByRole('row', { name: /0024/ }).dblclick();
      await page.waitForFunction(() => window.__quorvaneTest.store.view === 'editor' && window.__quorvaneTest.store.editor.draft?.mt === 'MT910');
      assert.equal(await store(page, () => window.__quorvaneTest.store.libraryName), library.find((e) => e.name.startsWith('0024')).name);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('shows why a message cannot be opened and stays on the page', async () => {
    const session = await openLibrary({
      override: (command, cmd) => (command === 'engine' && cmd === 'openMessage' ? JSON.stringify({ error: 'MT103 is not a message type Quorvane edits' }) : undefined),
    });
    const { page } = session;
    try {
      await page.getByRole('button', { name: 'Open in editor' }).click();
      await page.getByTestId('status').getByText('MT103 is not a message type Quorvane edits').waitFor();
      assert.equal(await store(page, () => window.__quorvaneTest.store.view), 'library');
      assert.equal(await store(page, () => window.__quorvaneTest.store.editor.draft ?? null), null);
    } finally {
      await harness.close(session);
    }
  });

  it('reports a library that cannot be read on the status line', async () => {
    const session = await harness.open({
      override: (command, cmd) => (command === 'engine' && cmd === 'library' ? JSON.stringify({ error: 'the library is not there' }) : undefined),
    });
    const { page } = session;
    try {
      assert.equal(await startedScreen(page), 'app');
      await page.getByRole('button', { name: 'Message Library' }).click();
      await page.getByTestId('status').getByText('the library is not there').waitFor();
      assert.equal(await rowCount(page), 0);
      assert.equal(await page.getByRole('button', { name: 'Open in editor' }).isDisabled(), true);
    } finally {
      await harness.close(session);
    }
  });
});
