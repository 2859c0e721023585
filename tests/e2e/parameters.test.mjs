// The Parameters page as a user works it, with the real engine and host: adding parameters of
// each kind, reading their first values, choosing a CSV column, and typing numbers that the
// workspace could not store.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { eventually, startedScreen, until, useInterface } from './harness.mjs';

const harness = useInterface();

/** workspace.json as text (64-bit numbers as written), or '' before the first save. */
const savedText = (folder) => (existsSync(join(folder, 'workspace.json')) ? readFileSync(join(folder, 'workspace.json'), 'utf8') : '');

function openParameters(options = {}) {
  return harness.openPage({ label: 'Parameters', heading: 'Parameter Setup', ...options });
}

const valuesOf = (page) => page.getByRole('list', { name: 'First values' }).getByRole('listitem').allTextContents();

/** Waits until the preview shows exactly `want`. */
async function previewShows(page, want) {
  await eventually(() => valuesOf(page), (shown) => JSON.stringify(shown) === JSON.stringify(want), `the preview to show ${JSON.stringify(want)}`);
}

/** Adds a parameter with "New" and answers its name as the list shows it selected. */
async function addParameter(page) {
  await page.getByRole('button', { name: 'New' }).click();
  return page.getByRole('listbox', { name: 'Parameters' }).getByRole('option', { selected: true }).textContent();
}


describe('Parameters', () => {
  it('adds a number sequence and previews it, padded, as dates, and as a list that ends', async () => {
    const session = await openParameters();
    const { page } = session;
    try {
      assert.equal((await addParameter(page)).trim().replace(/\s+/g, ' '), 'Param [Number]');
      await previewShows(page, ['1', '2', '3', '4', '5', '6']);
      const pad = page.getByRole('spinbutton', { name: 'Pad to digits:' });
      await pad.fill('4');
      await pad.press('Tab');
      await previewShows(page, ['0001', '0002', '0003', '0004', '0005', '0006']);

      await page.getByRole('radio', { name: 'Date sequence' }).check();
      const start = await page.getByLabel('Start date:').inputValue();
      const dates = Array.from({ length: 6 }, (_, i) => {
        const at = new Date(`${start}T00:00:00Z`);
        at.setUTCDate(at.getUTCDate() + i);
        return at.toISOString().slice(2, 10).replaceAll('-', '');
      });
      await previewShows(page, dates);
      await page.getByLabel('Date format:').fill('dd/MM/yyyy');
      await previewShows(page, dates.map((d) => `${d.slice(4, 6)}/${d.slice(2, 4)}/20${d.slice(0, 2)}`));

      await page.getByRole('radio', { name: 'List' }).check();
      assert.equal(await page.getByLabel('Values (one per line):').inputValue(), 'A\nB');
      await previewShows(page, ['A', 'B', 'A', 'B', 'A', 'B']);
      await page.getByLabel('On end of data:').selectOption({ label: 'Continue with last value' });
      await previewShows(page, ['A', 'B', 'B', 'B', 'B', 'B']);
      await page.getByLabel('On end of data:').selectOption({ label: 'End generation' });
      await previewShows(page, ['A', 'B']);
      assert.equal(await page.getByTestId('preview-error').textContent(), 'no more data for parameter "Param"');

      // Back to a number sequence and to a list: fresh keys, not the values typed before.
      await page.getByLabel('Values (one per line):').fill('X\nY\nZ');
      await page.getByRole('radio', { name: 'Number sequence' }).check();
      await page.getByRole('radio', { name: 'List' }).check();
      assert.equal(await page.getByLabel('Values (one per line):').inputValue(), 'A\nB');
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('offers the columns of a CSV file and previews the chosen one; a folder shows the engine’s error', async () => {
    const picked = [];
    const session = await openParameters({
      override: (command) => {
        if (command !== 'dialog.open') return undefined;
        return JSON.stringify({ ok: picked.shift() ?? null });
      },
    });
    const { page } = session;
    try {
      const csv = join(harness.scratch, 'people.csv');
      writeFileSync(csv, 'id,Name,city\n1,Ann,Leeds\n2,Bob,York\n3,Cy,Bath\n');
      const folder = join(harness.scratch, 'a-folder');
      mkdirSync(folder, { recursive: true });
      await addParameter(page);
      await page.getByRole('radio', { name: 'CSV column' }).check();
      const path = page.getByLabel('File path:');

      await path.fill(folder);
      const error = page.getByTestId('columns-error');
      await error.waitFor();
      assert.equal(await error.textContent(), `cannot read ${folder}: Is a directory`);
      assert.equal(await page.getByRole('textbox', { name: 'Column name:' }).count(), 1);

      picked.push(csv);
      await page.getByRole('button', { name: 'Browse' }).click();
      const column = page.getByRole('combobox', { name: 'Column name:' });
      await column.waitFor();
      assert.equal(await path.inputValue(), csv);
      assert.deepEqual(await column.locator('option').allTextContents(), ['Choose a column', 'id', 'Name', 'city']);
      assert.equal(await error.count(), 0);
      await column.selectOption('Name');
      await previewShows(page, ['Ann', 'Bob', 'Cy', 'Ann', 'Bob', 'Cy']);
      await page.getByLabel('On end of data:').selectOption({ label: 'End generation' });
      await previewShows(page, ['Ann', 'Bob', 'Cy']);
      assert.match(await page.getByTestId('preview-error').textContent(), /^no more data for parameter "Param"$/);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('stores a whole number only when its whole text is valid, and every signed 64-bit start', async () => {
    const session = await openParameters();
    const { page, folder } = session;
    try {
      await addParameter(page);
      const start = page.getByRole('spinbutton', { name: 'Start number:' });
      const pad = page.getByRole('spinbutton', { name: 'Pad to digits:' });
      const stored = () => page.evaluate(() => {
        const { start, pad } = window.__quorvaneTest.store.ws.parameters.at(-1);
        return [String(start), String(pad)];
      });
      // Typed key by key: a refused text stays with its reason and stores nothing on the way
      // ("21" never stores the 2 before it); leaving the field shows the stored value again.
      const range = 'from -9,223,372,036,854,775,808 to 9,223,372,036,854,775,807';
      for (const [field, typed, reason] of [
        [start, '1.5', `Start number: not a whole number; type digits only, ${range}.`],
        [start, '-', `Start number: not a whole number; type digits only, ${range}.`],
        [start, '9223372036854775808', 'Start number: at most 9,223,372,036,854,775,807.'],
        [pad, '21', 'Pad to digits: at most 20.'],
        [pad, '-1', 'Pad to digits: at least 0.'],
      ]) {
        await field.selectText();
        await field.pressSequentially(typed);
        assert.equal(await field.inputValue(), typed);
        assert.equal(await page.getByRole('status').filter({ hasText: reason }).count(), 1, `the reason for ${typed}`);
        await field.blur();
        assert.deepEqual(await stored(), ['1', '0'], `after ${typed}`);
      }
      assert.equal(await start.inputValue(), '1');
      assert.equal(await pad.inputValue(), '0');
      // Beyond 2^53 the number is kept digit for digit: on disk, in the preview, after a reload.
      await start.fill('9007199254740993');
      await start.press('Enter');
      await previewShows(page, ['9007199254740993', '9007199254740994', '9007199254740995', '9007199254740996', '9007199254740997', '9007199254740998']);
      await until(() => /"start": 9007199254740993,/.test(savedText(folder)), 'the start on disk');
      await page.reload();
      assert.equal(await startedScreen(page), 'app');
      assert.equal(await page.getByRole('button', { name: 'Dismiss' }).count(), 0);
      assert.deepEqual(await stored(), ['9007199254740993', '0']);
    } finally {
      await harness.close(session);
    }
  });

  it('removes the selected parameter and selects the one before; with none left says so', async () => {
    const session = await openParameters();
    const { page } = session;
    try {
      const list = page.getByRole('listbox', { name: 'Parameters' });
      const names = async () => (await list.getByRole('option').allTextContents()).map((t) => t.replace(/\s*\[.*$/, '').trim());
      await addParameter(page);
      await addParameter(page);
      const before = await names();
      assert.deepEqual(before.slice(-2), ['Param', 'Param 2']);
      await list.getByRole('option', { name: /^Param \[/ }).click();
      await page.getByRole('button', { name: 'Remove' }).click();
      assert.deepEqual(await names(), [...before.slice(0, -2), 'Param 2']);
      assert.equal((await list.getByRole('option', { selected: true }).textContent()).trim().startsWith(before.at(-3)), true);
      await addParameter(page);
      assert.equal((await names()).at(-1), 'Param');
      while ((await list.getByRole('option').count()) > 0) await page.getByRole('button', { name: 'Remove' }).click();
      await page.getByText('No parameters yet.').waitFor();
      assert.equal(await page.getByRole('button', { name: 'Remove' }).isDisabled(), true);
    } finally {
      await harness.close(session);
    }
  });
});
