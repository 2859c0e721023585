// The Message Editor as a user works it, with the real engine and host: a message from a
// template, statement lines and linked fields, the remove rule, saving as XML beside the draft
// copy and opening it again, the findings of a malformed statement line, and a batch of files.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startedScreen, useInterface } from './harness.mjs';

const harness = useInterface();
const TEMPLATE = '940_full+61+61_86+64+65+86';

/** Answers the native file pickers from a queue the test fills. */
function pickers(answers) {
  return (command, _cmd, payload) => {
    if (command === 'dialog.open' || command === 'dialog.save') {
      const args = Object.fromEntries(Object.entries(payload).map(([key, text]) => [key, JSON.parse(text)]));
      answers.asked.push({ command, ...args });
      return JSON.stringify({ ok: answers.queue.shift() ?? null });
    }
    return undefined;
  };
}

async function openEditor(options = {}) {
  const answers = { queue: [], asked: [] };
  const session = await harness.open({ override: pickers(answers), ...options });
  session.answers = answers;
  const { page } = session;
  assert.equal(await startedScreen(page), 'app');
  await page.getByRole('button', { name: 'Message Editor' }).click();
  await page.getByRole('heading', { name: 'Message editor' }).waitFor();
  return session;
}

const fin = (page) => page.getByTestId('editor-fin');
const panel = (page, name) => page.getByRole('group', { name });

/** The FIN text once the render shows `check` true of it. */
async function finWhen(page, check) {
  let text = '';
  for (let i = 0; i < 100; i++) {
    text = (await fin(page).count()) ? await fin(page).textContent() : '';
    if (check(text)) return text;
    await page.waitForTimeout(50);
  }
  assert.fail(`the FIN text never met the check:\n${text}`);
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
      await page.screenshot({ path: '/tmp/edq/shots/editor.png' });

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
      await page.screenshot({ path: '/tmp/edq/shots/editor-linked.png', fullPage: true });
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });
});
