// The Validator as a user works it, with the real engine and host: pasting messages and reading
// their findings, opening files, dropping files and text, and handing a message to the editor.
// The 150 ms re-check runs on Playwright's clock.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { artefacts, eventually, useInterface } from './harness.mjs';
import { DEBIT } from './messages.mjs';

const harness = useInterface();

const wrongDate = (text, ref) => text.replace('120109USD', '121399USD').replace('VIWP108341201880', ref);
const withRef = (text, ref) => text.replace('VIWP108341201880', ref);

/** Opens the Validator with the page's timers on Playwright's clock. */
async function openValidator(options = {}) {
  const session = await harness.openPage({ label: 'Validator', heading: 'Validator', ...options, beforeLoad: (page) => page.clock.install() });
  const { page } = session;
  // From here on the page's timers run only when the test moves the clock.
  await page.clock.pauseAt(Date.now() + 5_000);
  return session;
}

const area = (page) => page.getByRole('textbox', { name: 'Messages' });
const found = (page) => page.getByRole('table', { name: 'Messages found' });
const checks = (page) => page.getByRole('region', { name: 'Checks' });
// The Message Library's sample texts: the interface asks the findings of one of them ahead, in
// idle moments, for that page's first show. Those checks are not the Validator's.
const sampleTexts = (() => {
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-samples-'));
  const answer = execFileSync(artefacts.engine, [], {
    input: '{"engine":"library","args":null}\n',
    env: { ...process.env, QUORVANE_DATA_DIR: folder, HOME: folder },
    encoding: 'utf8',
    maxBuffer: 64 << 20,
  });
  return new Set(JSON.parse(answer).ok.map((entry) => entry.text));
})();
const validateRequests = (server) =>
  server.log.filter((entry) => entry.command === 'engine' && entry.cmd === 'validate' && !sampleTexts.has(JSON.parse(entry.args).text));
const validations = (server) => validateRequests(server).length;
/** The text of the newest validation request: exactly what the page sent. */
const validated = (server) => JSON.parse(validateRequests(server).at(-1).args).text;
/** The text the area shows (its drawn lines). */
const shown = (page) => area(page).evaluate((node) => node.innerText);

/** Pastes a text over the whole text of the area, as Ctrl+A then Ctrl+V do. */
async function put(page, text) {
  await area(page).focus();
  await page.keyboard.press('Control+A');
  await area(page).evaluate((node, text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    node.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

/** Pastes a text over the area's text and lets the re-check run. */
async function paste(page, text) {
  await put(page, text);
  await page.clock.runFor(150);
}

/** The cells of the table of messages once it holds `count` rows. */
async function resultRows(page, count) {
  await page.waitForFunction(
    (n) => document.querySelectorAll('table[aria-label="Messages found"] tbody tr').length === n,
    count,
  );
  return found(page)
    .locator('tbody tr')
    .evaluateAll((rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent.trim().replace(/\s+/g, ' '))));
}

describe('Validator', () => {
  it('checks pasted messages after a pause and shows the findings of the selected one', async () => {
    const session = await openValidator();
    const { page, server } = session;
    try {
      await checks(page).getByText('Nothing to check yet.').waitFor();
      assert.equal(await page.getByRole('button', { name: 'Open in editor' }).isDisabled(), true);

      await put(page, DEBIT + '\r\n' + wrongDate(DEBIT, 'SECOND'));
      await page.clock.runFor(149);
      assert.equal(validations(server), 0);
      await page.clock.runFor(1);
      await found(page).waitFor();
      assert.deepEqual(await resultRows(page, 2), [
        ['1', 'MT900', 'VIWP108341201880', 'valid'],
        ['2', 'MT900', 'SECOND', '1 error'],
      ]);
      assert.equal(validations(server), 1);
      await checks(page).getByText('Checks · message 1').waitFor();

      await found(page).getByRole('row', { name: /SECOND/ }).click();
      await checks(page).getByText('Checks · message 2').waitFor();
      await checks(page).getByRole('button', { name: /^Error :32A:/ }).waitFor();
      // The field of the error is tinted, the others are not.
      const tints = await checks(page)
        .getByRole('table', { name: 'Fields' })
        .locator('tr')
        .evaluateAll((rows) => rows.map((row) => [row.cells[0].textContent, getComputedStyle(row).backgroundColor]));
      assert.deepEqual(tints.map(([tag]) => tag), [':20:', ':21:', ':25:', ':32A:']);
      const clear = tints[0][1];
      assert.ok(tints.slice(0, 3).every(([, colour]) => colour === clear));
      assert.notEqual(tints[3][1], clear);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('keeps the selected position while it exists, else selects the first; clearing empties at once', async () => {
    const session = await openValidator();
    const { page, server } = session;
    try {
      await paste(page, [withRef(DEBIT, 'ONE'), withRef(DEBIT, 'TWO'), withRef(DEBIT, 'THREE')].join('\r\n'));
      await found(page).getByRole('row', { name: /THREE/ }).click();
      await checks(page).getByText('Checks · message 3').waitFor();

      await paste(page, withRef(DEBIT, 'ONE'));
      await found(page).waitFor({ state: 'detached' });
      assert.equal(await checks(page).locator('.title').textContent(), 'Checks');
      await checks(page).getByRole('cell', { name: 'ONE' }).waitFor();

      const before = validations(server);
      await put(page, '  \r\n ');
      await checks(page).getByText('Nothing to check yet.').waitFor();
      await page.clock.runFor(1000);
      assert.equal(validations(server), before);
    } finally {
      await harness.close(session);
    }
  });

  it('checks and copies out the exact bytes pasted, CR LF and lone LF alike, also after typing at a line end', async () => {
    const session = await openValidator();
    const { page, server } = session;
    try {
      const mixed = `${withRef(DEBIT, 'CRLF')}\r\n${withRef(DEBIT, 'LONELF').replace(/\r\n/g, '\n')}\n`;
      await paste(page, mixed);
      await found(page).waitFor();
      assert.equal(validated(server), mixed);

      // End of the first line, then a key: the letter goes before the line's CR LF, which stays whole.
      await page.keyboard.press('Control+Home');
      await page.keyboard.press('End');
      await page.keyboard.type('Z');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Enter');
      const typed = mixed.replace('\r\n', 'Z\r\n');
      await page.clock.runFor(150);
      await eventually(() => validated(server), (text) => text === typed, 'the typed text to be checked');

      await page.keyboard.press('Control+A');
      const copied = await area(page).evaluate((node) => {
        const data = new DataTransfer();
        node.dispatchEvent(new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true }));
        return data.getData('text/plain');
      });
      assert.equal(copied, typed);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('shows a rejected text on the status line and keeps the findings shown', async () => {
    const session = await openValidator();
    const { page } = session;
    try {
      await paste(page, DEBIT);
      await checks(page).getByText('VIWP108341201880').waitFor();
      await paste(page, '  <bad');
      await page.getByTestId('status').getByText(/^XML error/).waitFor();
      await checks(page).getByText('VIWP108341201880').waitFor();
    } finally {
      await harness.close(session);
    }
  });

  it('loads the chosen files joined by a line break; a file that cannot be read changes nothing', async () => {
    const first = join(harness.scratch, 'first.fin');
    const second = join(harness.scratch, 'second.fin');
    writeFileSync(first, withRef(DEBIT, 'FILEONE'));
    writeFileSync(second, wrongDate(DEBIT, 'FILETWO'));
    let answer = [second, first];
    const asked = [];
    const session = await openValidator({
      override: (command, _cmd, payload) => {
        if (command !== 'dialog.open') return undefined;
        asked.push({ title: JSON.parse(payload.title), multiple: JSON.parse(payload.multiple) });
        return JSON.stringify({ ok: answer });
      },
    });
    const { page, server } = session;
    try {
      await page.getByRole('button', { name: 'Open files…' }).click();
      await page.getByTestId('status').getByText('Loaded 2 files').waitFor();
      assert.deepEqual(asked, [{ title: 'Messages to check', multiple: true }]);
      await page.clock.runFor(150);
      assert.deepEqual((await resultRows(page, 2)).map((row) => row[2]), ['FILETWO', 'FILEONE']);
      assert.equal(validated(server), `${wrongDate(DEBIT, 'FILETWO')}\r\n${withRef(DEBIT, 'FILEONE')}`);

      answer = [first, join(harness.scratch, 'missing.fin')];
      await page.getByRole('button', { name: 'Open files…' }).click();
      await page.getByTestId('status').getByText(/^cannot read .*missing\.fin/).waitFor();
      assert.match(await shown(page), /FILETWO/);
      assert.equal((await resultRows(page, 2)).length, 2);

      answer = [];
      await page.getByRole('button', { name: 'Open files…' }).click();
      await page.clock.runFor(150);
      assert.match(await shown(page), /FILETWO/);
    } finally {
      await harness.close(session);
    }
  });

  it('takes dropped files or text onto the text area, outlined while dragging; a drop elsewhere does nothing', async () => {
    const session = await openValidator();
    const { page, server } = session;
    try {
      await paste(page, withRef(DEBIT, 'TYPED'));
      const drag = (selector, type, files, plain) =>
        page.evaluate(
          ([selector, type, files, plain]) => {
            const data = new DataTransfer();
            for (const [name, text] of files) data.items.add(new File([text], name, { type: 'text/plain' }));
            if (plain !== null) data.setData('text/plain', plain);
            const event = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data });
            document.querySelector(selector).dispatchEvent(event);
            return event.defaultPrevented;
          },
          [selector, type, files, plain],
        );
      const textbox = '[role="textbox"][aria-label="Messages"]';
      // The outline is drawn around the whole editor, which holds the text box.
      const outline = () =>
        area(page).evaluate((node) => {
          for (let box = node; box; box = box.parentElement) if (getComputedStyle(box).outlineStyle !== 'none') return getComputedStyle(box).outlineStyle;
          return 'none';
        });

      // A file dropped on the page outside the text area neither replaces the page nor the text.
      assert.equal(await drag('main', 'drop', [['x.fin', 'elsewhere']], null), true);
      assert.match(await shown(page), /TYPED/);

      assert.equal(await outline(), 'none');
      await drag(textbox, 'dragenter', [['a.fin', '']], null);
      assert.equal(await outline(), 'dashed');
      await drag(textbox, 'dragleave', [], null);
      assert.equal(await outline(), 'none');

      await drag(textbox, 'dragenter', [['a.fin', '']], null);
      // Files with a lone LF inside keep it: the bytes checked are the bytes dropped.
      const dropA = withRef(DEBIT, 'DROPA').replace(':21:', '\n:21:');
      assert.equal(await drag(textbox, 'drop', [['a.fin', dropA], ['b.fin', withRef(DEBIT, 'DROPB')]], null), true);
      await area(page).getByText(/DROPB/).waitFor();
      assert.equal(await outline(), 'none');
      await page.clock.runFor(150);
      assert.deepEqual((await resultRows(page, 2)).map((row) => row[2]), ['DROPA', 'DROPB']);
      assert.equal(validated(server), `${dropA}\r\n${withRef(DEBIT, 'DROPB')}`);

      await drag(textbox, 'drop', [], withRef(DEBIT, 'PLAIN'));
      await area(page).getByText(/PLAIN/).waitFor();
      assert.doesNotMatch(await shown(page), /DROP/);
      await page.clock.runFor(150);
      await found(page).waitFor({ state: 'detached' });
      await checks(page).getByRole('cell', { name: 'PLAIN' }).waitFor();
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('opens the selected message in the editor, or says why it cannot', async () => {
    const mt103 = DEBIT.replace('{2:O900', '{2:O103');
    const session = await openValidator();
    const { page } = session;
    try {
      await paste(page, mt103 + '\r\n' + withRef(DEBIT, 'EDITME'));
      await found(page).waitFor();
      await page.getByRole('button', { name: 'Open in editor' }).click();
      await page.getByTestId('status').getByText(/MT103 is not a message type/).waitFor();
      assert.equal(await page.evaluate(() => window.__quorvaneTest.store.view), 'validator');
      assert.equal(await found(page).locator('tbody tr').count(), 2);

      await found(page).getByRole('row', { name: /EDITME/ }).click();
      await page.getByRole('button', { name: 'Open in editor' }).click();
      await page.waitForFunction(() => window.__quorvaneTest.store.view === 'editor');
      const draft = await page.evaluate(() => ({ mt: window.__quorvaneTest.store.editor.draft?.mt, path: window.__quorvaneTest.store.editor.draftPath ?? null }));
      assert.deepEqual(draft, { mt: 'MT900', path: null });
    } finally {
      await harness.close(session);
    }
  });
});
