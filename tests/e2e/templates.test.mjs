// The Templates page as a user works it, with the real engine and host: adding, duplicating,
// renaming and removing templates, moving tags between the two lists, reading the structure
// verdict and the sample message, and starting a message from a template.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { until, useInterface } from './harness.mjs';

const harness = useInterface();

function openTemplates(options = {}) {
  return harness.openPage({ label: 'Templates', heading: 'SWIFT message template designer', ...options });
}

const templateList = (page) => page.getByRole('listbox', { name: 'Templates' });
const availableList = (page) => page.getByRole('listbox', { name: 'Available Tags' });
const selectedList = (page) => page.getByRole('listbox', { name: 'Selected Tags' });
const problems = (page) => page.getByTestId('problems');
const sampleFin = (page) => page.getByTestId('sample-fin');

/** The labels of a tag list, in order. */
const labels = (list) => list.locator('li .label').allTextContents();

async function chooseType(page, label) {
  await page.getByRole('combobox', { name: 'Message type' }).selectOption({ label });
}

async function waitForText(locator, text) {
  await locator.page().waitForFunction(
    ([el, want]) => el.textContent.includes(want),
    [await locator.elementHandle(), text],
  );
}

/** The template names of every history entry, read from the store. */
const entryTemplates = (page) =>
  page.evaluate(() =>
    window.__quorvaneTest.store.ws.histories.flatMap((history) =>
      history.days.flatMap((day) => day.transactions.map((entry) => entry.template)),
    ),
  );

const savedWorkspace = async (session) => {
  await session.page.evaluate(() => window.__quorvaneTest.store.flush());
  return JSON.parse(readFileSync(join(session.folder, 'workspace.json'), 'utf8'));
};

describe('Templates', () => {
  it('opens on MT900 and its first template, with the verdict and a sample', async () => {
    const session = await openTemplates();
    const { page } = session;
    try {
      assert.equal(await page.getByRole('combobox', { name: 'Message type' }).inputValue(), 'MT900');
      const options = await page.getByRole('combobox', { name: 'Message type' }).locator('option').allTextContents();
      assert.deepEqual(options, ['Debit (MT900)', 'Credit (MT910)', 'Customer Statement (MT940)', 'Mini-statement (MT942)', 'Statement (MT950)']);
      const first = await page.evaluate(() => window.__quorvaneTest.store.templatesFor('MT900')[0]);
      await templateList(page).getByRole('option', { name: first.name, selected: true }).waitFor();
      assert.equal(await page.getByRole('textbox', { name: 'Name' }).inputValue(), first.name);
      await problems(page).getByText('Follows the MT900 structure of SR 2025, in standard order.').waitFor();
      await sampleFin(page).waitFor();
      assert.match(await sampleFin(page).textContent(), /^\{1:F01.*\n:20:/s);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('adds two MT940 templates with the default tags; adding 61 sorts it before 62F and the sample shows a statement line', async () => {
    const session = await openTemplates();
    const { page } = session;
    try {
      await chooseType(page, 'Customer Statement (MT940)');
      await page.getByRole('button', { name: 'Add template' }).click();
      await page.getByRole('button', { name: 'Add template' }).click();
      const names = await page.evaluate(() => window.__quorvaneTest.store.templatesFor('MT940').map((t) => t.name));
      assert.deepEqual(names.slice(-2), ['940_new', '940_new 2']);
      await templateList(page).getByRole('option', { name: '940_new 2', selected: true }).waitFor();
      assert.deepEqual(await labels(selectedList(page)), ['TAG_20', 'TAG_25', 'TAG_28C', 'TAG_60F', 'TAG_62F']);
      const badges = await selectedList(page).locator('li .presence').allTextContents();
      assert.deepEqual(badges, ['M', 'M', 'M', 'M', 'M']);
      await problems(page).getByText('Follows the MT940 structure of SR 2025, in standard order.').waitFor();

      const add = page.getByRole('button', { name: 'Add', exact: true });
      assert.equal(await add.isDisabled(), true);
      await availableList(page).getByRole('option', { name: /^TAG_61 Statement Line/ }).click();
      await add.click();
      await page.waitForFunction(() => window.__quorvaneTest.store.template('940_new 2').tags.includes('61'));
      assert.deepEqual(await labels(selectedList(page)), ['TAG_20', 'TAG_25', 'TAG_28C', 'TAG_60F', 'TAG_61', 'TAG_62F']);
      assert.equal(await add.isDisabled(), true);
      // The position allows one statement line: 61 is no longer offered.
      assert.equal(await availableList(page).getByRole('option', { name: /^TAG_61 / }).count(), 0);
      await waitForText(sampleFin(page), '\n:61:');
      assert.equal(await page.getByRole('textbox', { name: 'Name' }).inputValue(), '940_new 2');

      // A double-click adds at once; the narrative of a statement line is labelled as such.
      await availableList(page).getByRole('option', { name: /^86 per 61/ }).dblclick();
      await page.waitForFunction(() => window.__quorvaneTest.store.template('940_new 2').tags.includes('61+86'));
      assert.deepEqual(await labels(selectedList(page)), ['TAG_20', 'TAG_25', 'TAG_28C', 'TAG_60F', 'TAG_61', '86 per 61', 'TAG_62F']);

      const saved = await savedWorkspace(session);
      const stored = saved.templates.find((t) => t.name === '940_new 2');
      assert.equal(stored.mt, 'MT940');
      assert.deepEqual(stored.tags, ['20', '25', '28C', '60F', '61', '61+86', '62F']);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('removing 60F offers 60F and 60M and shows the problem; adding it back restores its place', async () => {
    const session = await openTemplates();
    const { page } = session;
    try {
      await chooseType(page, 'Customer Statement (MT940)');
      await templateList(page).getByRole('option', { name: '940_basic', exact: true }).click();
      await problems(page).getByText('Follows the MT940 structure of SR 2025, in standard order.').waitFor();
      const remove = page.getByRole('button', { name: 'Remove', exact: true });
      assert.equal(await remove.isDisabled(), true);
      await selectedList(page).getByRole('option', { name: /^TAG_60F/ }).click();
      await remove.click();
      assert.deepEqual(await labels(selectedList(page)), ['TAG_20', 'TAG_25', 'TAG_28C', 'TAG_62F']);
      assert.equal(await remove.isDisabled(), true);
      const offered = await labels(availableList(page));
      assert.ok(offered.includes('TAG_60F') && offered.includes('TAG_60M'), offered.join(' '));
      await problems(page).getByText('60F or 60M (Opening Balance) is mandatory').waitFor();

      await availableList(page).getByRole('option', { name: /^TAG_60M/ }).dblclick();
      await page.waitForFunction(() => window.__quorvaneTest.store.template('940_basic').tags.includes('60M'));
      assert.deepEqual(await labels(selectedList(page)), ['TAG_20', 'TAG_25', 'TAG_28C', 'TAG_60M', 'TAG_62F']);
      await problems(page).getByText('Follows the MT940 structure of SR 2025, in standard order.').waitFor();

      // Choices that the next template does not have are cleared: ">" and "<" cannot act on them.
      await availableList(page).getByRole('option', { name: /^TAG_21 / }).click();
      await selectedList(page).getByRole('option', { name: /^TAG_62F/ }).click();
      assert.equal(await page.getByRole('button', { name: 'Add', exact: true }).isDisabled(), false);
      assert.equal(await remove.isDisabled(), false);
      await templateList(page).getByRole('option', { name: '940_basic+21' }).click();
      assert.equal(await page.getByRole('button', { name: 'Add', exact: true }).isDisabled(), true);
      assert.equal(await remove.isDisabled(), true);

      // A double-click on a repeated tag removes that occurrence only.
      await templateList(page).getByRole('option', { name: '940_full+61+61_86+64+65+86' }).click();
      await selectedList(page).getByRole('option', { name: /^TAG_65/ }).nth(1).dblclick();
      const tags = await page.evaluate(() => window.__quorvaneTest.store.template('940_full+61+61_86+64+65+86').tags);
      assert.deepEqual(tags.filter((t) => t === '65'), ['65', '65']);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('renames a template in every history entry that names it; a taken or empty name changes nothing', async () => {
    const session = await openTemplates();
    const { page } = session;
    try {
      const before = await entryTemplates(page);
      const uses = before.filter((name) => name === '900_basic').length;
      assert.ok(uses >= 2);
      const name = page.getByRole('textbox', { name: 'Name' });
      assert.equal(await name.inputValue(), '900_basic');

      // A name of another type is taken: the field shows the name again.
      await name.fill('940_basic');
      await name.press('Enter');
      assert.equal(await name.inputValue(), '900_basic');
      await name.fill('   ');
      await name.press('Tab');
      assert.equal(await name.inputValue(), '900_basic');

      await name.fill('  900_plain ');
      await name.press('Enter');
      assert.equal(await name.inputValue(), '900_plain');
      await templateList(page).getByRole('option', { name: '900_plain', selected: true }).waitFor();
      const after = await entryTemplates(page);
      assert.equal(after.filter((n) => n === '900_plain').length, uses);
      assert.equal(after.filter((n) => n === '900_basic').length, 0);
      assert.deepEqual(after.map((n) => (n === '900_plain' ? '900_basic' : n)), before);

      // Leaving the field commits too.
      await name.fill('900_plainer');
      await page.getByRole('textbox', { name: 'Description' }).click();
      await templateList(page).getByRole('option', { name: '900_plainer', selected: true }).waitFor();
      const saved = await savedWorkspace(session);
      const onDisk = saved.histories.flatMap((h) => h.days.flatMap((d) => d.transactions.map((t) => t.template)));
      assert.equal(onDisk.filter((n) => n === '900_plainer').length, uses);
      assert.ok(saved.templates.some((t) => t.name === '900_plainer'));
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('asks before removing a template, with the entries that use it; the entries keep the name', async () => {
    const questions = [];
    let answer = false;
    const session = await openTemplates({
      override: (command, _cmd, payload) => {
        if (command !== 'dialog.message') return undefined;
        questions.push(JSON.parse(payload.message));
        return JSON.stringify({ ok: answer });
      },
    });
    const { page } = session;
    try {
      const uses = (await entryTemplates(page)).filter((n) => n === '900_basic').length;
      const removeTemplate = page.getByRole('button', { name: 'Remove template' });
      await removeTemplate.click();
      await until(() => questions.length === 1, 'the question');
      await templateList(page).getByRole('option', { name: '900_basic', exact: true }).waitFor();
      assert.deepEqual(questions, [`${uses} history entries use "900_basic". Remove it anyway?`]);

      answer = true;
      await removeTemplate.click();
      await templateList(page).getByRole('option', { name: '900_basic', exact: true }).waitFor({ state: 'detached' });
      // The first template of the type is chosen.
      const first = await page.evaluate(() => window.__quorvaneTest.store.templatesFor('MT900')[0].name);
      await templateList(page).getByRole('option', { name: first, selected: true }).waitFor();
      assert.equal((await entryTemplates(page)).filter((n) => n === '900_basic').length, uses);

      // A template nobody uses: the plain question. Duplicate first, then remove the copy.
      await page.getByRole('button', { name: 'Duplicate' }).click();
      await templateList(page).getByRole('option', { name: `${first} copy`, selected: true }).waitFor();
      await removeTemplate.click();
      await templateList(page).getByRole('option', { name: `${first} copy` }).waitFor({ state: 'detached' });
      assert.equal(questions.at(-1), `Remove the template "${first} copy"?`);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('shows rejected checks and a rejected sort, keeping the previous verdict, sample and tags', async () => {
    let failing = false;
    const session = await openTemplates({
      override: (command, cmd) => {
        if (!failing || command !== 'engine') return undefined;
        if (cmd === 'templateProblems') return JSON.stringify({ error: 'the check failed' });
        if (cmd === 'renderDraft') return JSON.stringify({ error: 'the render failed' });
        if (cmd === 'sortTags') return JSON.stringify({ error: 'the sort failed' });
        return undefined;
      },
    });
    const { page } = session;
    try {
      await problems(page).getByText('Follows the MT900 structure of SR 2025, in standard order.').waitFor();
      await sampleFin(page).waitFor();
      const sample = await sampleFin(page).textContent();
      failing = true;
      await availableList(page).getByRole('option', { name: /^TAG_72/ }).dblclick();
      await page.getByTestId('status').getByText('the sort failed').waitFor();
      assert.deepEqual(await labels(selectedList(page)), ['TAG_20', 'TAG_21', 'TAG_25', 'TAG_32A']);

      await page.getByRole('textbox', { name: 'Description' }).pressSequentially('!');
      await problems(page).getByRole('alert').filter({ hasText: 'the check failed' }).waitFor();
      await problems(page).getByRole('alert').filter({ hasText: 'the render failed' }).waitFor();
      await problems(page).getByText('Follows the MT900 structure of SR 2025, in standard order.').waitFor();
      assert.equal(await sampleFin(page).textContent(), sample);

      failing = false;
      await page.getByRole('textbox', { name: 'Description' }).pressSequentially('!');
      await problems(page).getByRole('alert').first().waitFor({ state: 'detached' });
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('"New message from template" starts a draft of the template and opens the editor', async () => {
    const session = await openTemplates();
    const { page } = session;
    try {
      await chooseType(page, 'Customer Statement (MT940)');
      await templateList(page).getByRole('option', { name: '940_basic+61', exact: true }).click();
      await page.getByRole('button', { name: 'New message from template' }).click();
      await page.waitForFunction(() => window.__quorvaneTest.store.view === 'editor');
      const draft = await page.evaluate(() => window.__quorvaneTest.store.editor.draft);
      assert.equal(draft.template, '940_basic+61');
      assert.equal(draft.mt, 'MT940');
      assert.deepEqual(draft.tags, ['20', '25', '28C', '60F', '61', '62F']);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('offers no template and disables its buttons for a type without templates', async () => {
    const session = await openTemplates();
    const { page } = session;
    try {
      await page.evaluate(() => {
        const store = window.__quorvaneTest.store;
        store.ws.templates = store.ws.templates.filter((t) => t.mt !== 'MT942');
      });
      await chooseType(page, 'Mini-statement (MT942)');
      assert.equal(await templateList(page).getByRole('option').count(), 0);
      for (const name of ['Duplicate', 'Remove template', 'New message from template']) {
        assert.equal(await page.getByRole('button', { name }).isDisabled(), true, name);
      }
      assert.equal(await page.getByRole('textbox', { name: 'Name' }).count(), 0);
      await page.getByRole('button', { name: 'Add template' }).click();
      await templateList(page).getByRole('option', { name: '942_new', selected: true }).waitFor();
      assert.deepEqual(await labels(selectedList(page)), ['TAG_20', 'TAG_25', 'TAG_28C', 'TAG_34F', 'TAG_13D']);
      // 34F may appear twice: it is still offered.
      await availableList(page).getByRole('option', { name: /^TAG_34F/ }).waitFor();
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  // Last: the fake clock stays installed in the shared browser context.
  it('re-renders the sample 80 ms after a description keystroke, with the same random values', async () => {
    const session = await openTemplates({ beforeLoad: (page) => page.clock.install() });
    const { page, server } = session;
    try {
      await sampleFin(page).waitFor();
      const first = await sampleFin(page).textContent();
      // From here on the page's time moves only when the test moves it.
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
      const count = (cmd) => server.log.filter((entry) => entry.cmd === cmd).length;
      const checks = count('templateProblems');
      const renders = count('renderDraft');
      await page.getByRole('textbox', { name: 'Description' }).click();
      await page.keyboard.press('End');
      await page.keyboard.type('x');
      await page.clock.runFor(79);
      assert.equal(count('templateProblems'), checks);
      await page.clock.runFor(1);
      await until(() => count('renderDraft') === renders + 1, 'the render');
      assert.equal(count('templateProblems'), checks + 1);
      const request = JSON.parse(server.log.filter((entry) => entry.cmd === 'renderDraft').at(-1).args);
      assert.equal(request.seed, 7);
      assert.equal(await sampleFin(page).textContent(), first);
      const stored = await page.evaluate(() => window.__quorvaneTest.store.template('900_basic').description);
      assert.equal(stored, 'Mandatory fields onlyx');
      assert.deepEqual(session.problems, []);
    } finally {
      // The clock belongs to the browser context that every test's page shares.
      await page.clock.resume();
      await harness.close(session);
    }
  });
});
