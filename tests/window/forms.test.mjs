// What a form stores, in the shipped application's real window: an amount or a whole number is
// stored exactly as typed or refused with its reason beside the field, and nothing met on the
// way to a refused text is stored. Each flow types into the real fields, checks what the page
// shows and what lands in workspace.json, and that it comes back after a restart.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { Keys, until, useWindow } from './window.mjs';

const harness = useWindow();

const dialog = (name) => ({ role: 'dialog', name });
// WebDriver's key codes of the arrow keys.
const UP = '\uE013';
const DOWN = '\uE015';

/** workspace.json as written (64-bit numbers digit for digit), or '' before the first save. */
const savedText = (app) => {
  const path = join(app.dataDir, 'workspace.json');
  return existsSync(path) ? readFileSync(path, 'utf8') : '';
};

/** Runs `flow` in a window started on `dataDir` (a fresh one unless given); answers the data folder. */
async function inWindow(flow, dataDir) {
  const app = await harness.open({ dataDir });
  try {
    assert.equal(app.screen, 'app', app.log.join(''));
    await flow(app);
    return app.dataDir;
  } catch (error) {
    error.message += `\n--- the application's output ---\n${app.log.join('').slice(-6000)}`;
    throw error;
  } finally {
    await harness.close(app);
  }
}

const INEXACT =
  'Amount has more digits than the workspace keeps exactly: at most 28 decimals, and its digits without the point at most 79228162514264337593543950335.';

describe('what the forms store in the real window', () => {
  it('an amount is added only when the workspace keeps that very number', async () => {
    const credit = dialog('Quick transaction');
    const dataDir = await inWindow(async (app) => {
      await app.showPage('Account Histories');
      await app.click('button', 'New');
      await app.valueOf('textbox', 'Name', null, (value) => value === 'New history');
      await app.click('button', 'Day');
      await app.fillIn('textbox', null, dialog('History date'), '07/03/2025');
      await app.click('button', 'OK', dialog('History date'));
      await app.gone('dialog', 'History date');
      await app.click('button', '07 March 2025');
      await app.click('button', 'New message');
      await app.click('menuitem', 'Credit (MT910)', { role: 'menu', name: 'New message' });

      for (const [typed, reason] of [
        ['0.00000000000000000000000000001', INEXACT],
        ['1.000000000000000000000000000001', INEXACT],
        ['79228162514264337593543950335.4', INEXACT],
        ['100000000000000000000000000000', 'Amount is too large: at most 79,228,162,514,264,337,593,543,950,335 either way.'],
        ['0', 'Amount: a debit or credit moves more than zero.'],
      ]) {
        await app.fillIn('textbox', 'Amount:', credit, typed);
        await app.textOf('status', { re: '^Amount' }, credit, (text) => text === reason);
        assert.equal(await app.valueOf('textbox', 'Amount:', credit), typed);
        assert.equal(await app.read('button', 'Add', credit, 'return el.disabled;'), true, typed);
      }
      // The smallest amount the workspace keeps, and nothing refused before it, lands on disk.
      await app.fillIn('textbox', 'Amount:', credit, '0.0000000000000000000000000001');
      await until(async () => !(await app.has('status', { re: '^Amount' }, credit)), 'the reason to go');
      await app.click('button', 'Add', credit);
      await app.gone('dialog', 'Quick transaction');
      const saved = await app.savedWorkspace(
        (ws) => ws.histories.find((history) => history.name === 'New history')?.days[0]?.transactions.length === 1,
        'the credit on disk',
      );
      const [entry] = saved.histories.find((history) => history.name === 'New history').days[0].transactions;
      assert.deepEqual([entry.mt, entry.amount], ['MT910', '0.0000000000000000000000000001']);
    });

    // After a restart the entry opens with the amount as typed.
    await inWindow(async (app) => {
      await app.showPage('Account Histories');
      await app.paste('combobox', 'Account history', null, 'New history');
      await app.click('button', '07 March 2025');
      await app.rowsOf('Entries', null, (rows) => rows.length === 1 && rows[0].join(' ').includes('MT910'));
      await app.click('cell', { re: 'MT910' }, { role: 'table', name: 'Entries' });
      await app.keys(Keys.enter);
      await app.valueOf('textbox', 'Amount:', 'dialog', (value) => value === '0.0000000000000000000000000001');
    }, dataDir);
  });

  it('a whole number is stored only when its whole text is valid, a seed up to 2^64 − 1', async () => {
    const startReason = (want) => (text) => text === want;
    const dataDir = await inWindow(async (app) => {
      await app.showPage('Settings');
      await app.find('heading', 'Settings');
      // Typed key by key: 100000 passes through 10000 and 1.5 through 1, neither is stored.
      for (const [typed, reason] of [
        ['100000', 'First statement number: at most 99,999.'],
        ['1.5', 'First statement number: not a whole number; type digits only, from 1 to 99,999.'],
        ['0', 'First statement number: at least 1.'],
        ['', 'First statement number: type a whole number from 1 to 99,999.'],
      ]) {
        await app.fillIn('spinbutton', 'First statement number:', null, typed);
        await app.textOf('status', { re: '^First statement number:' }, null, startReason(reason));
        assert.equal(await app.valueOf('spinbutton', 'First statement number:'), typed);
        await app.keys(Keys.tab);
        await app.valueOf('spinbutton', 'First statement number:', null, (value) => value === '1');
        assert.equal(await app.has('status', { re: '^First statement number:' }), false);
      }
      await app.fillIn('spinbutton', 'Value seed:', null, '18446744073709551615');
      await app.keys(Keys.tab);
      await until(() => /"seed": 18446744073709551615,/.test(savedText(app)), 'the largest seed on disk');
      assert.equal(app.workspaceOnDisk().settings.statementStart, 1, 'no number met on the way was stored');

      await app.showPage('Parameters');
      await app.find('heading', 'Parameter Setup');
      await app.click('button', 'New');
      const name = await app.valueOf('textbox', 'Parameter name:', null, (value) => value !== '');
      await app.fillIn('spinbutton', 'Pad to digits:', null, '21');
      await app.textOf('status', { re: '^Pad to digits:' }, null, (text) => text === 'Pad to digits: at most 20.');
      await app.keys(Keys.tab);
      await app.valueOf('spinbutton', 'Pad to digits:', null, (value) => value === '0');
      await app.fillIn('spinbutton', 'Pad to digits:', null, '12');
      await app.keys(Keys.tab);
      const saved = await app.savedWorkspace((ws) => ws.parameters.some((p) => p.name === name && p.pad === 12), 'the padding on disk');
      assert.equal(saved.settings.statementStart, 1);
    });

    await inWindow(async (app) => {
      await app.showPage('Settings');
      await app.valueOf('spinbutton', 'Value seed:', null, (value) => value === '18446744073709551615');
      await app.valueOf('spinbutton', 'First statement number:', null, (value) => value === '1');
    }, dataDir);
  });

  it('an arrow key steps from the number typed, and a refused text is not stepped', async () => {
    await inWindow(async (app) => {
      await app.showPage('Settings');
      const seed = Number(await app.valueOf('spinbutton', 'Value seed:', null, (value) => value !== ''));
      assert.notEqual(seed, 5000);
      await app.fillIn('spinbutton', 'Value seed:', null, '5000');
      await app.keys(UP);
      assert.equal(await app.valueOf('spinbutton', 'Value seed:', null, (value) => value !== '5000'), '5001');
      const saved = await app.savedWorkspace((ws) => ws.settings.seed !== seed, 'the stepped seed on disk');
      assert.equal(saved.settings.seed, 5001);
      // A refused text stays as typed with its reason, whichever way the key goes; nothing is stored.
      for (const key of [UP, DOWN]) {
        await app.fillIn('spinbutton', 'Value seed:', null, '1.5');
        await app.keys(key);
        assert.equal(await app.valueOf('spinbutton', 'Value seed:'), '1.5');
        assert.match(await app.textOf('status', { re: '^Value seed:' }), /^Value seed: not a whole number/);
      }
      await app.keys(Keys.tab);
      await app.valueOf('spinbutton', 'Value seed:', null, (value) => value === '5001');

      await app.showPage('Parameters');
      await app.find('heading', 'Parameter Setup');
      await app.click('button', 'New');
      const name = await app.valueOf('textbox', 'Parameter name:', null, (value) => value !== '');
      await app.valueOf('spinbutton', 'Pad to digits:', null, (value) => value === '0');
      await app.fillIn('spinbutton', 'Pad to digits:', null, '7');
      await app.keys(UP);
      assert.equal(await app.valueOf('spinbutton', 'Pad to digits:', null, (value) => value !== '7'), '8');
      const padded = await app.savedWorkspace((ws) => ws.parameters.find((p) => p.name === name)?.pad > 0, 'the padding on disk');
      assert.equal(padded.parameters.find((p) => p.name === name).pad, 8);

      // The test bed's count, which nothing saves, keeps the same rules: a text it cannot read is
      // judged as typed, not taken for an emptied field.
      await app.showPage('Regex Test Bed');
      await app.fillIn('spinbutton', 'Count', null, '5000');
      await app.keys(UP);
      assert.equal(await app.valueOf('spinbutton', 'Count'), '5001');
      for (const typed of ['abc', '1.5']) {
        await app.fillIn('spinbutton', 'Count', null, typed);
        await app.textOf('status', 'Count: a whole number from 1 to 1000.');
        await app.keys(UP);
        assert.equal(await app.valueOf('spinbutton', 'Count'), typed);
        assert.ok(await app.has('status', 'Count: a whole number from 1 to 1000.'));
      }
    });
  });
});
