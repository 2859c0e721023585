// The Message Editor as a user works it, with the real engine and host: a message from a
// template, statement lines and linked fields, the remove rule, saving as XML beside the draft
// copy and opening it again, the findings of a malformed statement line, and a batch of files.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { answerDialogs, eventually, useInterface } from './harness.mjs';

const harness = useInterface();
const TEMPLATE = '940_full+61+61_86+64+65+86';

/** The page, its file pickers answered from one queue the test fills (`answers.queue`); `answers.asked` keeps the pickers shown. */
async function openEditor(options = {}) {
  const answers = { queue: [], asked: [] };
  const override = answerDialogs({ open: answers.queue, save: answers.queue, picked: answers.asked });
  const session = await harness.openPage({ label: 'Message Editor', heading: 'Message editor', override, ...options });
  session.answers = answers;
  return session;
}

const fin = (page) => page.getByTestId('editor-fin');
const panel = (page, name) => page.getByRole('group', { name });

/** The FIN text once the render shows `check` true of it. */
function finWhen(page, check) {
  return eventually(async () => ((await fin(page).count()) ? fin(page).textContent() : ''), check, 'the FIN text to meet the check');
}

async function newFromTemplate(page, template = TEMPLATE) {
  await page.getByRole('button', { name: 'New message…' }).click();
  const dialog = page.getByRole('dialog', { name: 'Create from template' });
  await dialog.getByRole('combobox', { name: 'Message type:' }).selectOption('MT940');
  await dialog.getByRole('combobox', { name: 'Template:' }).selectOption(template);
  await dialog.getByRole('button', { name: 'OK' }).click();
  await dialog.waitFor({ state: 'detached' });
}

describe('Message Editor', () => {
  it('starts an MT940 from a template, adds a linked statement line and moves the parameter row', async () => {
    const session = await openEditor();
    const { page } = session;
    try {
      await newFromTemplate(page);
      assert.match(await page.locator('.subtitle').textContent(), /Customer Statement \(MT940\) · 940_full/);
      await finWhen(page, (text) => text.includes(':20:'));
      await page.getByText('valid', { exact: true }).waitFor();

      const lines = panel(page, '61: Statement Line');
      await lines.getByRole('button', { name: 'More lines' }).click();
      await lines.getByText('Statement line 3').waitFor();
      const amounts = lines.getByRole('textbox', { name: 'Amount' });
      assert.equal(await amounts.count(), 3);
      // The third line's amount links to the Reference parameter with a fixed tail.
      await lines.getByRole('button', { name: 'Data link' }).nth(0).waitFor();
      const third = amounts.nth(2).locator('xpath=..');
      await third.getByRole('button', { name: 'Data link' }).click();
      const link = page.getByRole('dialog', { name: 'Amount' });
      const expression = link.getByRole('textbox', { name: 'Expression:' });
      await expression.fill('<!Param:Reference>,00');
      await page.getByTestId('link-value').filter({ hasText: '001001,00' }).waitFor();
      await link.getByRole('button', { name: 'Save' }).click();
      await link.waitFor({ state: 'detached' });
      await finWhen(page, (text) => /:61:\d{10}C001001,00/.test(text));
      assert.equal(await page.getByTestId('row').textContent(), 'Row 1');

      await page.getByRole('button', { name: 'Next' }).click();
      assert.equal(await page.getByTestId('row').textContent(), 'Row 2');
      const text = await finWhen(page, (t) => /:61:\d{10}C001002,00/.test(t));
      assert.doesNotMatch(text, /C001001,00/);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });
  it('draws later statement lines as the form scrolls to them, and they edit as the first does', async () => {
    const session = await openEditor();
    const { page } = session;
    try {
      await newFromTemplate(page);
      await finWhen(page, (text) => text.includes(':20:'));
      await page.evaluate(() => (window.__quorvaneTest.store.editor.draft.lines = 39));
      const lines = panel(page, '61: Statement Line');
      await lines.getByRole('button', { name: 'More lines' }).click();
      await finWhen(page, (text) => text.split(':61:').length === 41);
      const types = lines.getByRole('textbox', { name: 'Type' });
      assert.ok((await types.count()) < 40, 'lines out of view wait until the form scrolls to them');

      const last = lines.getByText('Statement line 40', { exact: true });
      await lines.getByText('Statement line 1', { exact: true }).hover();
      await eventually(
        async () => {
          await page.mouse.wheel(0, 1500);
          return last.count();
        },
        (count) => count === 1,
        'the last statement line to be drawn',
      );
      assert.equal(await types.count(), 40);
      await types.nth(39).fill('FZQ9');
      const text = await finWhen(page, (t) => t.split(':61:')[40]?.includes('FZQ9'));
      assert.ok(!text.split(':61:')[1].includes('FZQ9'));
      const stored = await page.evaluate(() => JSON.stringify(window.__quorvaneTest.store.editor.draft.fields['61_TransactionType#39']));
      assert.deepEqual(JSON.parse(stored), { text: 'FZQ9' });
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('draws a long list of findings as it is scrolled to', async () => {
    const session = await openEditor();
    const { page } = session;
    try {
      await newFromTemplate(page);
      await finWhen(page, (text) => text.includes(':20:'));
      // Every line takes the first line's type: each of the 120 lines brings the same finding.
      await page.evaluate(() => (window.__quorvaneTest.store.editor.draft.lines = 120));
      await panel(page, '61: Statement Line').getByRole('textbox', { name: 'Type' }).first().fill('F205');
      await finWhen(page, (text) => text.split(':61:').length === 121 && text.includes('F205'));
      const checks = page.getByRole('region', { name: 'Checks' });
      const findings = checks.getByRole('listitem').filter({ hasText: 'F205' });
      await findings.first().waitFor();
      assert.ok((await findings.count()) < 120, 'findings out of view wait until the list scrolls to them');

      await findings.first().hover();
      await eventually(
        async () => {
          await page.mouse.wheel(0, 3000);
          return findings.count();
        },
        (count) => count === 120,
        'every finding to be drawn',
      );
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('follows the remove rule and brings a removed statement line back with one line', async () => {
    const session = await openEditor();
    const { page } = session;
    try {
      await newFromTemplate(page);
      await finWhen(page, (text) => text.includes(':65:'));
      assert.equal(await panel(page, '20: Transaction Reference Number').getByRole('button', { name: 'Remove field' }).count(), 0);
      const forward = panel(page, '65: Forward Available Balance');
      assert.equal(await forward.getByText(/^Occurrence \d$/).count(), 3);
      await forward.getByRole('button', { name: 'Remove field' }).click();
      await finWhen(page, (text) => (text.match(/:65:/g) ?? []).length === 2);
      assert.equal(await forward.getByText(/^Occurrence \d$/).count(), 2);

      await panel(page, '61: Statement Line').getByRole('button', { name: 'Remove field' }).click();
      await finWhen(page, (text) => !text.includes(':61:') && (text.match(/:86:/g) ?? []).length === 1);
      const add = page.getByRole('combobox', { name: 'Add a field…' });
      const offered = await add.locator('option').allTextContents();
      assert.ok(offered.includes('61: Statement Line'));
      assert.ok(!offered.includes('86 for each statement line'), 'no narrative without statement lines');
      await add.selectOption('61');
      await panel(page, '61: Statement Line').getByText('Lines').waitFor();
      await finWhen(page, (text) => (text.match(/:61:/g) ?? []).length === 1);
      assert.equal(await page.evaluate(() => window.__quorvaneTest.store.editor.draft.lines), 1);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('saves as XML beside its draft copy and opens the same draft again', async () => {
    const session = await openEditor();
    const { page, answers } = session;
    const folder = mkdtempSync(join(harness.scratch, 'save-'));
    const target = join(folder, 'x.xml');
    try {
      await newFromTemplate(page);
      await finWhen(page, (text) => text.includes(':20:'));
      answers.queue.push(target);
      await page.getByRole('button', { name: 'Save as…' }).click();
      await page.getByText(`Saved ${target}`, { exact: true }).waitFor();
      assert.equal(answers.asked[0].title, 'Save message');
      assert.equal(answers.asked[0].defaultPath, `${TEMPLATE}.txt`);
      const xml = readFileSync(target, 'utf8');
      assert.match(xml, /^<\?xml /);
      assert.match(xml, /<block4>/);
      const copy = readFileSync(`${target}.quorvane.json`, 'utf8');
      assert.ok(copy.startsWith('{\n  "'));
      assert.ok(!copy.endsWith('\n'));
      const saved = await page.evaluate(() => JSON.stringify(window.__quorvaneTest.store.editor.draft));
      assert.deepEqual(JSON.parse(copy), JSON.parse(saved));
      assert.match(await page.locator('.subtitle').textContent(), / · x\.xml$/);

      // Another draft, then Open… of x.xml brings the saved one back from its copy.
      await page.getByRole('button', { name: 'New', exact: true }).click();
      const dialog = page.getByRole('dialog', { name: 'Create from template' });
      await dialog.getByRole('combobox', { name: 'Message type:' }).selectOption('MT900');
      await dialog.getByRole('button', { name: 'OK' }).click();
      await page.locator('.subtitle', { hasText: 'Debit (MT900)' }).waitFor();
      answers.queue.push(target);
      await page.getByRole('button', { name: 'Open…' }).click();
      await page.getByText(`Opened ${target}`, { exact: true }).waitFor();
      assert.equal(answers.asked[1].title, 'Open a SWIFT message (FIN text or Dastrel XML)');
      assert.deepEqual(JSON.parse(await page.evaluate(() => JSON.stringify(window.__quorvaneTest.store.editor.draft))), JSON.parse(saved));

      // A draft copy of the wrong shape is refused and the draft stays.
      writeFileSync(`${target}.quorvane.json`, '{"mt":"MT940","tags":"20","fields":{}}');
      answers.queue.push(target);
      await page.getByRole('button', { name: 'Open…' }).click();
      await page.getByText(`Cannot open ${target}: "tags" is not a list of tag names`).waitFor();
      assert.deepEqual(JSON.parse(await page.evaluate(() => JSON.stringify(window.__quorvaneTest.store.editor.draft))), JSON.parse(saved));
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('shows the findings of a malformed statement line on the 61 panel', async () => {
    const session = await openEditor();
    const { page, answers } = session;
    const path = join(mkdtempSync(join(harness.scratch, 'open-')), 'bad.txt');
    try {
      await newFromTemplate(page, '940_basic+61+86');
      const text = await finWhen(page, (t) => t.includes(':61:'));
      // The first statement line's mark "C" becomes "X", which no format allows.
      const broken = text.replace(/(:61:\d{10})C/, '$1X').replace(/\n/g, '\r\n');
      assert.notEqual(broken, text.replace(/\n/g, '\r\n'));
      writeFileSync(path, broken);
      answers.queue.push(path);
      await page.getByRole('button', { name: 'Open…' }).click();
      await page.getByText(`Opened ${path}`, { exact: true }).waitFor();
      const lines = panel(page, '61: Statement Line');
      await lines.getByText(/field 61 does not follow its format/).waitFor();
      assert.equal(await lines.getByRole('textbox', { name: '61 verbatim' }).count(), 1);
      await page.getByText('1 error', { exact: true }).waitFor();
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('opens a statement whose second line has no 86 and saves it without one', async () => {
    const session = await openEditor();
    const { page, answers } = session;
    const folder = mkdtempSync(join(harness.scratch, 'narrative-'));
    const source = join(folder, 'in.txt');
    const target = join(folder, 'out.txt');
    const fields = [
      ':20:STMT0001',
      ':25:12345678',
      ':28C:1/1',
      ':60F:C250313GBP1000,00',
      ':61:2503140314C100,00NMSCREF1',
      ':86:FIRST PAYMENT',
      ':61:2503140314D50,00NMSCREF2',
      ':62F:C250314GBP1050,00',
    ];
    const blocks = '{1:F01KAVRGB20AXXX0000000000}{2:O9401200250314KAVRGB20AXXX00000000002503141200N}';
    const fieldLines = (text) => text.split(/\r?\n/).filter((line) => line.startsWith(':'));
    try {
      writeFileSync(source, `${blocks}{4:\r\n${fields.join('\r\n')}\r\n-}`);
      answers.queue.push(source);
      // The head's button; the empty page offers its own as well.
      await page.getByRole('button', { name: 'Open…' }).first().click();
      await page.getByText(`Opened ${source}`, { exact: true }).waitFor();
      assert.deepEqual(fieldLines(await finWhen(page, (t) => t.includes(':62F:'))), fields);
      // The second line's narrative is empty in the form, not line 1's.
      const narratives = panel(page, '61: Statement Line').locator('.narrative');
      assert.equal(await narratives.count(), 2);
      const second = narratives.nth(1).locator('input');
      for (let i = 0; i < (await second.count()); i++) assert.equal(await second.nth(i).inputValue(), '');
      assert.notEqual(await narratives.nth(0).locator('input').first().inputValue(), '');
      await page.getByText(/No issues: the message follows/).waitFor();

      answers.queue.push(target);
      await page.getByRole('button', { name: 'Save as…' }).click();
      await page.getByText(`Saved ${target}`, { exact: true }).waitFor();
      assert.deepEqual(fieldLines(readFileSync(target, 'utf8')), fields);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('writes a batch of uniquely named files and lists the first eight', async () => {
    const session = await openEditor();
    const { page } = session;
    const output = join(mkdtempSync(join(harness.scratch, 'batch-')), 'out');
    try {
      const defaultOutput = await page.evaluate(() => {
        const store = window.__quorvaneTest.store;
        store.ws.settings.outputFolder = '';
        return store.info.outputDir;
      });
      await newFromTemplate(page);
      await finWhen(page, (text) => text.includes(':20:'));
      await page.getByRole('button', { name: 'Generate messages…' }).click();
      const dialog = page.getByRole('dialog', { name: 'Message generator' });
      const folder = dialog.getByRole('textbox', { name: 'Output directory:' });
      assert.equal(await folder.inputValue(), `${defaultOutput}/MT940`);
      assert.equal(await dialog.getByRole('textbox', { name: 'File name:' }).inputValue(), 'MT940_<!Param:Date>_<!RegEx>[0-9]{6}');
      await dialog.getByRole('spinbutton', { name: 'Messages to generate:' }).fill('12');
      await dialog.getByRole('textbox', { name: 'File name:' }).fill('same');
      await folder.fill('');
      assert.ok(await dialog.getByRole('button', { name: 'Generate' }).isDisabled());
      await folder.fill(output);
      await dialog.getByRole('button', { name: 'Generate' }).click();
      await dialog.getByText(`12 messages written to`).waitFor();
      const names = readdirSync(output).sort();
      assert.equal(names.length, 12);
      assert.deepEqual(names, ['same.txt', ...Array.from({ length: 11 }, (_, i) => `same_${i + 1}.txt`)].sort());
      assert.match(readFileSync(join(output, 'same_3.txt'), 'utf8'), /^\{1:F01/);
      const listed = (await dialog.getByLabel('Written files').textContent()).split('\n');
      assert.deepEqual(listed, ['same', ...Array.from({ length: 7 }, (_, i) => `same_${i + 1}`), '…']);
      await page.getByText(`Generated 12 messages into ${output}`).waitFor();
      await dialog.getByRole('button', { name: 'Done' }).click();
      await dialog.waitFor({ state: 'detached' });

      // The XML format, started with Enter: files ending in .xml that hold the XML form.
      const xmlFolder = join(output, '..', 'xml');
      await page.getByRole('button', { name: 'Generate messages…' }).click();
      await dialog.getByRole('spinbutton', { name: 'Messages to generate:' }).fill('2');
      await dialog.getByRole('combobox', { name: 'File format:' }).selectOption('xml');
      await dialog.getByRole('textbox', { name: 'Output directory:' }).fill(xmlFolder);
      await dialog.getByRole('textbox', { name: 'File name:' }).press('Enter');
      await dialog.getByText('2 messages written to').waitFor();
      const xmlNames = readdirSync(xmlFolder);
      assert.equal(xmlNames.length, 2);
      for (const name of xmlNames) {
        assert.match(name, /^MT940_\d{6}_\d{6}\.xml$/);
        assert.match(readFileSync(join(xmlFolder, name), 'utf8'), /^<\?xml [^]*<block4>/);
      }
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });
  it('edits a history entry in entry mode and saves its fields back', async () => {
    const session = await openEditor();
    const { page } = session;
    try {
      const ref = await page.evaluate(() => {
        const store = window.__quorvaneTest.store;
        for (const history of store.ws.histories) {
          for (const day of history.days) {
            const entry = day.transactions.find((t) => t.mt === 'MT940');
            if (entry) {
              store.editor.editEntry(history, entry);
              return { history: history.name, id: String(entry.id), accounts: store.accountsUsing(history.name).length };
            }
          }
        }
        return undefined;
      });
      assert.ok(ref);
      await page.getByRole('heading', { name: `Advanced edit · ${ref.history} · entry ${ref.id}` }).waitFor();
      await page.getByRole('combobox', { name: 'Preview for' }).waitFor();
      assert.equal(await page.getByRole('combobox', { name: 'Preview for' }).locator('option').count(), Math.max(1, ref.accounts));
      await finWhen(page, (text) => text.includes(':20:'));
      assert.equal(await page.getByRole('button', { name: 'Remove field' }).count(), 0);
      assert.equal(await page.getByRole('combobox', { name: 'Add a field…' }).count(), 0);
      // The account comes from the history: shaded, read-only, not linkable.
      const account = panel(page, '25: Account Identification').getByRole('textbox');
      assert.equal(await account.getAttribute('readonly'), '');

      await panel(page, '20: Transaction Reference Number').getByRole('button', { name: 'Data link' }).click();
      const link = page.getByRole('dialog', { name: 'Reference' });
      await link.getByRole('textbox', { name: 'Expression:' }).fill('ENTRYREF1');
      await link.getByRole('button', { name: 'Save' }).click();
      await finWhen(page, (text) => text.includes(':20:ENTRYREF1'));
      await page.getByRole('button', { name: 'Save to history' }).click();
      await page.getByText(`Saved the fields of entry ${ref.id} in ${ref.history}`).waitFor();
      const after = await page.evaluate((ref) => {
        const store = window.__quorvaneTest.store;
        const history = store.findHistory(ref.history);
        const entry = history.days.flatMap((d) => d.transactions).find((t) => String(t.id) === ref.id);
        return { view: store.view, entry: store.editor.entry ?? null, field: entry.fields['20_Component1'], draft: !!store.editor.draft };
      }, ref);
      assert.deepEqual(after, { view: 'histories', entry: null, field: { expr: 'ENTRYREF1' }, draft: true });
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('links a field through the Param menu and unlinks it back to its last value', async () => {
    const session = await openEditor();
    const { page } = session;
    try {
      await newFromTemplate(page, '940_basic');
      await finWhen(page, (text) => text.includes(':20:'));
      const reference = panel(page, '20: Transaction Reference Number');
      await reference.getByRole('button', { name: 'Data link' }).click();
      const link = page.getByRole('dialog', { name: 'Reference' });
      const expression = link.getByRole('textbox', { name: 'Expression:' });
      await expression.fill('REF');
      await link.getByRole('button', { name: 'Param ▾' }).click();
      const menu = link.getByRole('menu', { name: 'Parameters' });
      assert.ok((await menu.getByRole('menuitem').allTextContents()).some((t) => t.startsWith('Reference')));
      await menu.getByRole('menuitem', { name: /^NextDate/ }).click();
      assert.equal(await expression.inputValue(), 'REF<!Param:NextDate>');
      const next = await page.evaluate(() => {
        const d = new Date(`${window.__quorvaneTest.store.editor.editorContext.date}T00:00:00Z`);
        d.setUTCDate(d.getUTCDate() + 1);
        return d.toISOString().slice(2, 10).replace(/-/g, '');
      });
      await page.getByTestId('link-value').filter({ hasText: `REF${next}` }).waitFor();
      await expression.press('Enter');
      await finWhen(page, (text) => text.includes(`:20:REF${next}`));
      await reference.getByRole('button', { name: 'Data link' }).click();
      await link.getByRole('button', { name: 'Unlink' }).click();
      await link.waitFor({ state: 'detached' });
      assert.deepEqual(await page.evaluate(() => window.__quorvaneTest.store.editor.draft.fields['20_Component1']), { text: `REF${next}` });
      assert.equal(await reference.getByRole('textbox', { name: 'Reference' }).inputValue(), `REF${next}`);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });
  it('saves the last good message while the draft does not render, and says so', async () => {
    const session = await openEditor();
    const { page, answers } = session;
    const target = join(mkdtempSync(join(harness.scratch, 'fallback-')), 'm.txt');
    try {
      await newFromTemplate(page, '940_basic');
      const good = await finWhen(page, (text) => text.includes(':20:'));
      answers.queue.push(target);
      await page.getByRole('button', { name: 'Save as…' }).click();
      await page.getByText(`Saved ${target}`, { exact: true }).waitFor();
      await page.getByRole('toolbar', { name: 'Context' }).getByLabel('Date').fill('');
      await page.getByTestId('editor-error').waitFor();
      assert.equal(await fin(page).textContent(), good);
      await page.getByRole('button', { name: 'Save', exact: true }).click();
      const status = page.getByText(/^Saved .* \(the last message that rendered; the current draft does not render: .+\)$/);
      await status.waitFor();
      assert.ok((await status.textContent()).startsWith(`Saved ${target} (`));
      assert.equal(answers.asked.length, 1, 'Save with a path asks nothing');
      assert.equal(readFileSync(target, 'utf8').replace(/\r\n/g, '\n'), good);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });
  it('sends a count above 100000 as typed, refuses a relative folder and shows a failed write in the dialog', async () => {
    const session = await openEditor({
      // The engine would make 100000 messages: the test answers for it, with none.
      override: (command, cmd) => (command === 'engine' && cmd === 'batchDraft' ? JSON.stringify({ ok: { messages: [], notes: [] } }) : undefined),
    });
    const { page, server } = session;
    const blocked = join(mkdtempSync(join(harness.scratch, 'blocked-')), 'file');
    writeFileSync(blocked, 'not a folder');
    try {
      await newFromTemplate(page);
      await finWhen(page, (text) => text.includes(':20:'));
      await page.getByRole('button', { name: 'Generate messages…' }).click();
      const dialog = page.getByRole('dialog', { name: 'Message generator' });
      const folder = dialog.getByRole('textbox', { name: 'Output directory:' });
      const generate = dialog.getByRole('button', { name: 'Generate' });

      await folder.fill('relative-out');
      await dialog.getByText('Output directory: give a full path, starting with /. A relative one would land wherever the application was started.').waitFor();
      assert.ok(await generate.isDisabled());

      const target = join(blocked, 'MT940');
      await folder.fill(target);
      await dialog.getByRole('spinbutton', { name: 'Messages to generate:' }).fill('150000');
      await generate.click();
      const failure = dialog.getByRole('alert');
      await failure.waitFor();
      assert.match(await failure.textContent(), new RegExp(`^Generation failed: cannot write to ${target}: `));
      const sent = server.log.filter((entry) => entry.cmd === 'batchDraft').at(-1);
      assert.equal(JSON.parse(sent.args).count, 150000);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('keeps a narrative line that looks like a field as a line of its field', async () => {
    const session = await openEditor();
    const { page } = session;
    try {
      await newFromTemplate(page);
      const closing = panel(page, '86: Information to Account Owner');
      await closing.getByRole('textbox', { name: 'Line 2' }).fill(':21:NOT A FIELD');
      await finWhen(page, (text) => text.includes(':21:NOT A FIELD'));
      // "Raw" starts from the whole closing 86 as the render wrote it, both lines.
      await closing.getByRole('checkbox', { name: 'Raw' }).check();
      const verbatim = await closing.getByRole('textbox', { name: '86 verbatim' }).inputValue();
      const lines = verbatim.split('\n');
      assert.equal(lines.length, 2, verbatim);
      assert.notEqual(lines[0], '');
      assert.equal(lines[1], ':21:NOT A FIELD');
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('says what is missing when the context date is cleared', async () => {
    const session = await openEditor();
    const { page } = session;
    try {
      await newFromTemplate(page);
      await finWhen(page, (text) => text.includes(':20:'));
      await page.getByRole('toolbar', { name: 'Context' }).getByLabel('Date').fill('');
      await page.getByText('Choose a context date: the message takes its dates from it.').waitFor();
      assert.equal(await page.getByText('premature end of input').count(), 0);
    } finally {
      await harness.close(session);
    }
  });
});
