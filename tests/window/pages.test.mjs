// One main flow of every page, in the shipped application's real window: the flows share one
// window, and each starts from the sample workspace in a freshly loaded interface, works a page as
// a user does (by roles and names), and checks what lands on disk and on screen. What a flow saved
// is checked once more after the interface has been loaded again from what is on disk.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, describe, it } from 'node:test';
import { filesBelow } from '../common.mjs';
import { Keys, isRunning, until, useWindow } from './window.mjs';
import { DEBIT } from '../e2e/messages.mjs';

const harness = useWindow();

const lf = (text) => text.replace(/\r\n/g, '\n').trim();

const dialog = (name) => ({ role: 'dialog', name });
const region = (name) => ({ role: 'region', name });

describe('every page in the real window', () => {
  // The window the flows share: starting the application for each would double the file's time.
  // A flow that fails ends it, and the next starts a window of its own.
  let shared;
  after(async () => {
    if (shared) await harness.close(shared);
  });

  /**
   * Shows `page` in the shared window, reset to the sample workspace and loaded afresh, and runs
   * `flow`. A flow that saved something answers a check of it, which runs once the interface has
   * been loaded again from the disk.
   */
  async function onPage(page, heading, flow) {
    if (shared && !isRunning(shared.pid)) {
      await harness.close(shared);
      shared = undefined;
    }
    shared ??= await harness.open();
    const app = shared;
    let step = 'the reset';
    try {
      assert.equal(app.screen, 'app', app.log.join(''));
      // The sample goes to disk through the automatic save's queue, after any save still due.
      await app.execAsync('await window.__quorvaneTest.store.resetWorkspace();');
      assert.equal(await app.reload(), 'app', app.log.join(''));
      step = 'the flow';
      await app.showPage(page);
      await app.find('heading', heading);
      const comesBack = await flow(app);
      if (comesBack) {
        step = 'the check after loading again';
        assert.equal(await app.reload(), 'app', app.log.join(''));
        await comesBack(app);
      }
    } catch (error) {
      error.message = `${step}: ${error.message}\n--- the application's output ---\n${app.log.join('').slice(-6000)}`;
      shared = undefined;
      await harness.close(app);
      throw error;
    }
  }

  const status = (app, want) => until(async () => (await app.testText('status')) === want, `the status "${want}"`);

  it('Settings: a new first statement number is saved', async () => {
    await onPage('Settings', 'Settings', async (app) => {
      await app.fillIn('spinbutton', 'First statement number:', null, '12');
      await app.keys(Keys.tab);
      await app.savedWorkspace((ws) => ws.settings.statementStart === 12, 'the first statement number 12 on disk');
      return async (again) => {
        await again.showPage('Settings');
        await again.valueOf('spinbutton', 'First statement number:', null, (value) => value === '12');
      };
    });
  });

  it('Data Designer: adds an environment, a user and an account', async () => {
    await onPage('Data Designer', 'Data Designer', async (app) => {
      await app.click('button', 'Environment');
      await app.valueOf('textbox', 'New name', null, (value) => value === 'New environment');
      await app.fillIn('textbox', 'New name', null, 'QA-Env');
      await app.keys(Keys.enter);
      await app.click('treeitem', 'QA-Env');
      await app.find('region', 'Environment: QA-Env');
      await app.click('button', 'User');
      await app.fillIn('textbox', 'New name', null, 'tester@example.com');
      await app.keys(Keys.enter);
      await app.find('treeitem', 'tester@example.com');

      const accounts = region('Account details for user: tester@example.com');
      await app.fillIn('textbox', 'BIC:', accounts, 'KAVRGB20XXX');
      await app.fillIn('textbox', 'Account number:', accounts, '111');
      await app.paste('combobox', 'Account history:', accounts, '0001_BasicDay');
      await app.click('button', 'Add', accounts);
      const rows = await app.rowsOf('Accounts', accounts, (shown) => shown.length === 1);
      assert.deepEqual(rows[0].slice(0, 4), ['KAVRGB20XXX', '111', 'GBP', '0001_BasicDay']);

      const saved = await app.savedWorkspace(
        (ws) => ws.environments.find((env) => env.name === 'QA-Env')?.users[0]?.accounts.length === 1,
        'the new account on disk',
      );
      const user = saved.environments.find((env) => env.name === 'QA-Env').users[0];
      assert.equal(user.name, 'tester@example.com');
      const [account] = user.accounts;
      assert.deepEqual([account.bic, account.number, account.currency, account.history], ['KAVRGB20XXX', '111', 'GBP', '0001_BasicDay']);
      return async (again) => {
        await again.showPage('Data Designer');
        await again.find('treeitem', 'QA-Env');
        if (!(await again.has('treeitem', 'tester@example.com'))) await again.click('button', 'Expand', { role: 'treeitem', name: 'QA-Env' });
        await again.click('treeitem', 'tester@example.com');
        const shown = await again.rowsOf('Accounts', region('Account details for user: tester@example.com'), (found) => found.length === 1);
        assert.deepEqual(shown[0].slice(0, 4), ['KAVRGB20XXX', '111', 'GBP', '0001_BasicDay']);
      };
    });
  });

  it('Account Histories: a new history gets a day and a debit through the quick dialog', async () => {
    await onPage('Account Histories', { re: '^(Editing Account History for|Account Histories)$' }, async (app) => {
      await app.click('button', 'New');
      await app.valueOf('textbox', 'Name', null, (value) => value === 'New history');
      await app.click('button', 'Day');
      await app.fillIn('textbox', null, dialog('History date'), '07/03/2025');
      await app.click('button', 'OK', dialog('History date'));
      await app.gone('dialog', 'History date');
      await app.click('button', '07 March 2025');

      await app.click('button', 'New message');
      await app.click('menuitem', 'Debit (MT900)', { role: 'menu', name: 'New message' });
      await app.fillIn('textbox', 'Amount:', dialog('Quick transaction'), '1,234.50');
      await app.click('button', 'Add', dialog('Quick transaction'));
      await app.gone('dialog', 'Quick transaction');
      await app.rowsOf('Entries', null, (rows) => rows.length === 1 && rows[0].join(' ').includes('MT900'));

      const saved = await app.savedWorkspace(
        (ws) => ws.histories.find((history) => history.name === 'New history')?.days[0]?.transactions.length === 1,
        'the new history on disk',
      );
      const { days } = saved.histories.find((history) => history.name === 'New history');
      assert.equal(days[0].date, '2025-03-07');
      const [debit] = days[0].transactions;
      assert.deepEqual([debit.mt, debit.amount], ['MT900', '1234.50']);
      return async (again) => {
        await again.showPage('Account Histories');
        await again.paste('combobox', 'Account history', null, 'New history');
        await again.click('button', '07 March 2025');
        await again.rowsOf('Entries', null, (rows) => rows.length === 1 && rows[0].join(' ').includes('MT900'));
      };
    });
  });

  it('Transaction Generator: generates the first account’s entries into files and reports them', async () => {
    await onPage('Settings', 'Settings', async (app) => {
      const output = mkdtempSync(join(harness.scratch, 'generated-'));
      await app.paste('textbox', 'Output folder:', null, output);
      await app.savedWorkspace((ws) => ws.settings.outputFolder === output, 'the output folder on disk');

      await app.showPage('Transaction Generator');
      await app.find('heading', 'Transaction generator');
      const rows = await app.rowsOf('Entries', null, (shown) => shown.length > 0 && shown.every((row) => row.length > 5 && row[5] !== ''));
      await app.click('button', 'Generate all');
      const report = dialog('Generated messages');
      const header = await app.textOf('header', null, report, (text) => /^\d+ messages? generated$/.test(text));
      const count = Number(header.split(' ')[0]);
      // Every entry of the account's history (the table draws only the rows in view).
      const before = app.workspaceOnDisk();
      const history = before.histories.find((h) => h.name === before.environments[0].users[0].accounts[0].history);
      assert.equal(count, history.days.reduce((sum, day) => sum + day.transactions.length, 0));

      const files = filesBelow(output);
      assert.equal(files.length, count);
      for (const file of files) assert.match(readFileSync(file, 'utf8'), /^\{1:F01.*\{2:[IO]9[0-9]{2}/s, file);
      const listed = await app.rowsOf('Files', report, (shown) => shown.length === count);
      assert.deepEqual(listed.map((row) => row[0]).sort(), files.map((file) => basename(file)).sort());
      for (const row of listed) assert.match(row[1], /^(valid|\d+ errors?)$/);
      await status(app, `Generated ${count} message${count === 1 ? '' : 's'} into ${output}`);

      await app.click('button', 'Show in Folder', report);
      const want = `ShowItems ${pathToFileURL(output).href}`;
      await until(() => harness.shown.includes(want), `the file manager to be asked for ${output}`);
      await app.click('button', 'Done', report);
      await app.gone('dialog', 'Generated messages');
      const ticks = await app.read('table', 'Entries', null, `return [...el.querySelectorAll('input[type="checkbox"]')].map((box) => box.checked);`);
      assert.deepEqual(ticks, rows.map(() => true));

      const saved = await app.savedWorkspace((ws) => ws.environments[0].users[0].accounts[0].used?.length === count, 'the used entries on disk');
      assert.equal(saved.settings.outputFolder, output);
      return async (again) => {
        await again.showPage('Settings');
        await again.valueOf('textbox', 'Output folder:', null, (value) => value === output);
        await again.showPage('Transaction Generator');
        await again.readUntil(
          'table',
          'Entries',
          null,
          `return [...el.querySelectorAll('input[type="checkbox"]')].filter((box) => box.checked).length;`,
          (checked) => checked === count,
        );
      };
    });
  });

  it('Templates: a new MT940 template, renamed, is saved with the default tags', async () => {
    await onPage('Templates', 'SWIFT message template designer', async (app) => {
      await app.paste('combobox', 'Message type', null, 'Customer Statement (MT940)');
      await app.click('button', 'Add template');
      await app.valueOf('textbox', 'Name', null, (value) => value === '940_new');
      await app.fillIn('textbox', 'Name', null, 'QA_940');
      await app.keys(Keys.enter);
      await app.find('option', { re: '^QA_940\\b' }, { role: 'listbox', name: 'Templates' });
      const saved = await app.savedWorkspace((ws) => ws.templates.some((t) => t.name === 'QA_940'), 'the template QA_940 on disk');
      const template = saved.templates.find((t) => t.name === 'QA_940');
      assert.equal(template.mt, 'MT940');
      assert.deepEqual(template.tags, ['20', '25', '28C', '60F', '62F']);
      assert.ok(!saved.templates.some((t) => t.name === '940_new'));
      return async (again) => {
        await again.showPage('Templates');
        await again.paste('combobox', 'Message type', null, 'Customer Statement (MT940)');
        await again.find('option', { re: '^QA_940\\b' }, { role: 'listbox', name: 'Templates' });
      };
    });
  });

  it('Parameters: a new number sequence shows its first values, padded, and is saved', async () => {
    await onPage('Parameters', 'Parameter Setup', async (app) => {
      await app.click('button', 'New');
      const name = await app.valueOf('textbox', 'Parameter name:', null, (value) => value !== '');
      const firstValues = `return [...el.querySelectorAll('li')].map((item) => item.textContent.trim());`;
      const same = (want) => (shown) => JSON.stringify(shown) === JSON.stringify(want);
      await app.readUntil('list', 'First values', null, firstValues, same(['1', '2', '3', '4', '5', '6']));
      await app.fillIn('spinbutton', 'Pad to digits:', null, '4');
      await app.keys(Keys.tab);
      await app.readUntil('list', 'First values', null, firstValues, same(['0001', '0002', '0003', '0004', '0005', '0006']));
      const saved = await app.savedWorkspace((ws) => ws.parameters.some((p) => p.name === name && p.pad === 4), `the parameter ${name} on disk`);
      assert.equal(saved.parameters.find((p) => p.name === name).type, 'number');
      return async (again) => {
        await again.showPage('Parameters');
        await again.click('option', { re: `^${name} ` }, { role: 'listbox', name: 'Parameters' });
        await again.readUntil('list', 'First values', null, firstValues, same(['0001', '0002', '0003', '0004', '0005', '0006']));
      };
    });
  });

  it('Message Editor: renders a draft from a template and saves it through the native save dialog', async () => {
    await onPage('Message Editor', 'Message editor', async (app) => {
      await app.click('button', 'New message…');
      const create = dialog('Create from template');
      await app.paste('combobox', 'Message type:', create, 'MT940');
      await app.paste('combobox', 'Template:', create, '940_full+61+61_86+64+65+86');
      await app.click('button', 'OK', create);
      await app.gone('dialog', 'Create from template');
      const fin = await app.readUntil('[data-testid="editor-fin"]', null, null, 'return el.textContent;', (text) => /:61:/.test(text) && /:62F:/.test(text));
      assert.match(fin, /^\{1:F01/);
      await app.find('*', 'valid');

      const folder = mkdtempSync(join(harness.scratch, 'drafts-'));
      const target = join(folder, 'statement.txt');
      await app.click('button', 'Save as…');
      await app.answerFileDialog('Save message', target);
      await status(app, `Saved ${target}`);
      assert.equal(lf(readFileSync(target, 'utf8')), lf(fin));
      const copy = JSON.parse(readFileSync(`${target}.quorvane.json`, 'utf8'));
      assert.equal(copy.template, '940_full+61+61_86+64+65+86');
    });
  });

  it('Validator: checks a pasted text and shows each message’s verdict', async () => {
    await onPage('Validator', 'Validator', async (app) => {
      // The editor's own styles hold under the page's content policy: its lines keep their breaks.
      assert.equal(await app.read('textbox', 'Messages', null, 'return getComputedStyle(el).whiteSpace;'), 'pre');
      // Ctrl+A in the editor, as the keyboard sends it.
      const selectAll = `el.focus();
         el.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', code: 'KeyA', ctrlKey: true, bubbles: true, cancelable: true }));`;
      // Ctrl+A, then a paste of two messages, one with CR LF, one with lone LF.
      const text = `${DEBIT}\r\n${DEBIT.replace('120109USD', '121399USD').replace('VIWP108341201880', 'SECOND').replace(/\r\n/g, '\n')}`;
      await app.read(
        'textbox',
        'Messages',
        null,
        `${selectAll}
         const data = new DataTransfer();
         data.setData('text/plain', ${JSON.stringify(text)});
         el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));`,
      );
      const rows = await app.rowsOf('Messages found', null, (shown) => shown.length === 2);
      assert.deepEqual(rows, [
        ['1', 'MT900', 'VIWP108341201880', 'valid'],
        ['2', 'MT900', 'SECOND', '1 error'],
      ]);
      await app.textOf('*', { re: '^Checks · message 1$' }, region('Checks'));
      // What is copied out is what was pasted, byte for byte.
      const copied = await app.read(
        'textbox',
        'Messages',
        null,
        `${selectAll}
         const data = new DataTransfer();
         el.dispatchEvent(new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true }));
         return data.getData('text/plain');`,
      );
      assert.equal(copied, text);
    });
  });

  it('Validator: checks a paste of megabytes, sent and answered in pieces, and finds every message', async () => {
    await onPage('Validator', 'Validator', async (app) => {
      // 6,000 messages: the request is sent in pieces cut from the editor's own parts, and the
      // answer of megabytes comes back in the pieces the web process made it in.
      const count = 6000;
      const messages = Array.from({ length: count - 1 }, (_, i) => DEBIT.replace('VIWP108341201880', `REF${i + 1}`));
      messages.push(DEBIT.replace('120109USD', '121399USD').replace('VIWP108341201880', 'LAST'));
      const text = messages.join('\r\n');
      assert.ok(text.length > 3 << 18, `${text.length} characters`);
      await app.read(
        'textbox',
        'Messages',
        null,
        `el.focus();
         el.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', code: 'KeyA', ctrlKey: true, bubbles: true, cancelable: true }));
         const data = new DataTransfer();
         data.setData('text/plain', ${JSON.stringify(text)});
         el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));`,
      );
      await app.readUntil('table', 'Messages found', null, "return el.getAttribute('aria-rowcount');", (rows) => rows === String(count + 1));
      const first = await app.rowsOf('Messages found', null, (shown) => shown.length > 1);
      assert.deepEqual(first.slice(0, 2), [
        ['1', 'MT900', 'REF1', 'valid'],
        ['2', 'MT900', 'REF2', 'valid'],
      ]);
      // The last message, scrolled to, with its own verdict.
      await app.read('table', 'Messages found', null, 'for (let box = el.parentElement; box; box = box.parentElement) box.scrollTop = box.scrollHeight; return true;');
      const last = await app.rowsOf('Messages found', null, (shown) => shown.some((row) => row[2] === 'LAST'));
      assert.deepEqual(last.at(-1), [String(count), 'MT900', 'LAST', '1 error']);
    });
  });

  it('MT ↔ XML: converts a message to XML and back to the same text', async () => {
    await onPage('MT ↔ XML', 'MT ↔ XML', async (app) => {
      // Both sides are text editors: keys and clipboard events as the keyboard sends them.
      const key = (init) => `el.focus(); el.dispatchEvent(new KeyboardEvent('keydown', { ...${JSON.stringify(init)}, bubbles: true, cancelable: true }));`;
      const selectAll = key({ key: 'a', code: 'KeyA', ctrlKey: true });
      const put = (name, text) =>
        app.read('textbox', name, null, `${selectAll}
          const data = new DataTransfer();
          data.setData('text/plain', ${JSON.stringify(text)});
          el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));`);
      const textOf = (name, check) =>
        app.readUntil('textbox', name, null, `${selectAll}
          const data = new DataTransfer();
          el.dispatchEvent(new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true }));
          return data.getData('text/plain');`, check);
      await put('MT (FIN) text', DEBIT);
      await app.click('button', 'MT to XML →');
      const xml = await textOf('XML text', (text) => text.includes('<message>'));
      assert.match(xml, /<block4>/);
      await app.read('textbox', 'MT (FIN) text', null, `${selectAll} ${key({ key: 'Backspace', code: 'Backspace' })}`);
      await textOf('MT (FIN) text', (text) => text === '');
      await app.click('button', '← XML to MT');
      const fin = await textOf('MT (FIN) text', (text) => text !== '');
      assert.equal(lf(fin), lf(DEBIT));
      assert.ok(fin.includes('\r\n'), 'the FIN text keeps its CR LF');
    });
  });

  it('Regex Test Bed: draws samples of the pattern, of a preset and of a typed pattern', async () => {
    await onPage('Regex Test Bed', 'Regular Expressions - Test bed', async (app) => {
      const samples = (check) =>
        app.readUntil('[data-testid="samples"]', null, null, `return el.textContent === '' ? [] : el.textContent.split('\\n');`, check);
      assert.equal(await app.valueOf('textbox', 'RegEx:'), 'MF[A-Za-z0-9]{12}');
      await samples((lines) => lines.length === 10 && lines.every((line) => /^MF[A-Za-z0-9]{12}$/.test(line)));
      await app.click('button', 'GB test BIC');
      await samples((lines) => lines.length === 10 && lines.every((line) => /^[A-Z]{4}GB2[A-Z0-9](XXX)?$/.test(line)));
      await app.fillIn('textbox', 'RegEx:', null, '[0-9]{3}');
      await samples((lines) => lines.length === 10 && lines.every((line) => /^[0-9]{3}$/.test(line)));
    });
  });

  it('Message Library: lists its sample messages and shows the first one checked', async () => {
    await onPage('Message Library', 'Message Library', async (app) => {
      await app.textOf('span', { re: 'sample messages' }, '.page-head', (text) => text === '68 sample messages from Dastrel, corrected to SR 2025');
      const rowCount = await app.read('table', 'Sample messages', null, `return el.getAttribute('aria-rowcount');`);
      assert.equal(rowCount, '69');
      const rows = await app.rowsOf('Sample messages', null, (shown) => shown.length > 0);
      assert.deepEqual(rows[0], ['0002', 'MT940', 'basic initial']);
      const text = await app.readUntil('[data-testid="library-text"]', null, region('0002_940_basic_initial'), 'return el.textContent;', (t) => t.startsWith('{1:F01'));
      assert.match(text, /\n:20:/);
      await app.find('*', 'No issues: the message follows the SR 2025 format, structure and network rules.', region('Checks'));
    });
  });
});
