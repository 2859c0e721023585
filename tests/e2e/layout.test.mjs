// Every page at the smallest window the shell allows and at its default size: each control that
// does not sit in a pane of its own that scrolls lies inside the window and inside every frame
// around it, the page never scrolls as a whole, and the texts a user needs to tell things apart
// are shown whole, or, where they cannot fit, carry their whole text as tooltip. Badges are never
// cut. The Message Library's note names a document that the repository holds.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { root, startedScreen, useInterface } from './harness.mjs';

const harness = useInterface();

const SIZES = [
  { width: 1060, height: 620 },
  { width: 1360, height: 860 },
];

// A history entry whose row carries a problem (its template does not exist) and a two-digit id,
// so that the Transaction Generator shows its red badge beside the longest transaction label.
const PROBLEM_ID = 12;

/** Opens the sample workspace at the given size, with an output folder of the test's own. */
async function openAt(size) {
  const session = await harness.openPage({ output: true });
  const { page } = session;
  await page.setViewportSize(size);
  await page.evaluate(
    (id) => {
      const store = window.__quorvaneTest.store;
      const account = store.ws.environments[0].users[0].accounts[0];
      const history = store.findHistory(account.history);
      store.changeDays(history, (edit) =>
        edit.day(history.days[0]).transactions.push({
          id,
          mt: 'MT900',
          template: 'a template that does not exist',
          amount: '5.00',
          fields: {},
        }),
      );
    },
    PROBLEM_ID,
  );
  return session;
}

async function show(page, label, heading) {
  await page.getByRole('navigation').getByRole('button', { name: label, exact: true }).click();
  await page.getByRole('heading', { level: 1, name: heading }).waitFor();
}

/** A draft on the Message Editor, so that its head shows every button and the form its fields. */
async function newDraft(page) {
  if (await page.evaluate(() => window.__quorvaneTest.store.editor.draft !== undefined)) return;
  await page.getByRole('button', { name: 'New message…' }).click();
  await page.getByRole('dialog', { name: 'Create from template' }).getByRole('button', { name: 'OK' }).click();
  await page.getByRole('group', { name: 'Block 2 headers' }).waitFor();
}

const PAGES = [
  { label: 'Data Designer', heading: 'Data Designer' },
  { label: 'Account Histories', heading: 'Editing Account History for' },
  { label: 'Templates', heading: 'SWIFT message template designer' },
  { label: 'Transaction Generator', heading: 'Transaction generator' },
  { label: 'Message Editor', heading: 'Message editor', prepare: newDraft },
  { label: 'Message Library', heading: 'Message Library' },
  { label: 'Validator', heading: 'Validator' },
  { label: 'Parameters', heading: 'Parameter Setup' },
  { label: 'Regex Test Bed', heading: 'Regular Expressions - Test bed' },
  { label: 'MT ↔ XML', heading: 'MT ↔ XML' },
  { label: 'Settings', heading: 'Settings' },
];

/**
 * In the page: what is out of reach. A control inside a pane that scrolls by itself is reached by
 * scrolling that pane; every other control must lie inside the window and inside the box of every
 * element around it up to the page's main area, which itself must not overflow.
 */
function outOfReach() {
  const main = document.querySelector('main');
  const found = [];
  const describe = (node) => `${node.tagName.toLowerCase()} "${(node.getAttribute('aria-label') ?? node.textContent).trim().slice(0, 40)}"`;
  if (main.scrollWidth > main.clientWidth + 1 || main.scrollHeight > main.clientHeight + 1) {
    found.push(`the page overflows: ${main.scrollWidth}×${main.scrollHeight} in ${main.clientWidth}×${main.clientHeight}`);
  }
  const scrolls = (node) => /auto|scroll/.test(getComputedStyle(node).overflowX + getComputedStyle(node).overflowY);
  const inside = (inner, outer) =>
    inner.left >= outer.left - 1 && inner.right <= outer.right + 1 && inner.top >= outer.top - 1 && inner.bottom <= outer.bottom + 1;
  const window_ = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  for (const control of main.querySelectorAll('button, select, input, textarea')) {
    if (!control.checkVisibility({ visibilityProperty: true })) continue;
    const box = control.getBoundingClientRect();
    if (box.width === 0 && box.height === 0) continue;
    let pane = false;
    const frames = [];
    for (let node = control.parentElement; node && node !== main; node = node.parentElement) {
      if (scrolls(node)) {
        pane = true;
        break;
      }
      if (!['inline', 'contents'].includes(getComputedStyle(node).display)) frames.push(node);
    }
    if (pane) continue;
    if (!inside(box, window_)) {
      found.push(`${describe(control)} lies outside the window`);
      continue;
    }
    const frame = frames.find((node) => !inside(box, node.getBoundingClientRect()));
    if (frame) found.push(`${describe(control)} crosses the frame of ${describe(frame)}`);
  }
  return found;
}

/**
 * In the page, for one element: the parts of its text that are cut (each with whether a tooltip
 * on it or around it holds its whole text), and whether the element itself is cut off by a frame
 * around it that does not scroll.
 */
function textState(element) {
  const norm = (text) => text.replace(/\s+/g, ' ').trim();
  const titles = (node) => {
    const found = [];
    for (let at = node; at; at = at.parentElement) if (at.title) found.push(norm(at.title));
    return found;
  };
  const cut = [];
  const cutNodes = [];
  for (const node of [element, ...element.querySelectorAll('*')]) {
    // A cut part is reported once, not again for what it holds.
    if (cutNodes.some((outer) => outer.contains(node))) continue;
    const style = getComputedStyle(node);
    if (['inline', 'contents', 'none'].includes(style.display)) continue;
    if (/auto|scroll/.test(style.overflowX)) continue;
    if (node.scrollWidth > node.clientWidth + 1) {
      cutNodes.push(node);
      const text = norm(node.textContent);
      cut.push({ text, titled: titles(node).some((title) => title.includes(text)) });
    }
  }
  const box = element.getBoundingClientRect();
  let clipped = false;
  for (let node = element.parentElement; node; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (/auto|scroll/.test(style.overflowX)) break;
    if (style.overflowX === 'visible') continue;
    const frame = node.getBoundingClientRect();
    if (box.left < frame.left - 1 || box.right > frame.right + 1) clipped = true;
  }
  return { text: norm(element.textContent), cut, clipped };
}

/** In the page, for a choice: whether it is as wide as its longest option needs. */
function choiceFits(select) {
  const probe = select.cloneNode(true);
  Object.assign(probe.style, { width: 'max-content', minWidth: '0', maxWidth: 'none', position: 'absolute', visibility: 'hidden' });
  select.parentElement.append(probe);
  const needed = probe.getBoundingClientRect().width;
  probe.remove();
  return select.getBoundingClientRect().width + 0.5 >= needed;
}

/**
 * What is wrong with the elements of the locator: a text that is cut, or, with `hover`, cut
 * without a tooltip that holds it whole; an element cut off by its frame.
 */
async function shownWhole(locator, what, { hover = false } = {}) {
  // Some texts (the problem badge) come with the engine's answers: give them time to arrive.
  await locator.first().waitFor({ timeout: 10_000 }).catch(() => {});
  const count = await locator.count();
  if (count === 0) return [`${what}: nothing found`];
  const found = [];
  for (let i = 0; i < count; i++) {
    const state = await locator.nth(i).evaluate(textState);
    if (state.clipped) found.push(`${what}: "${state.text}" is cut off by its frame`);
    for (const part of state.cut) {
      if (!(hover && part.titled)) found.push(`${what}: "${part.text}" is cut${hover ? ' and no tooltip holds it whole' : ''}`);
    }
  }
  return found;
}

// The texts a user needs, page by page: how to reach them and what is wrong with how they show.
const TEXTS = [
  {
    what: "the Data Designer's tree names and account table",
    async check(page) {
      await show(page, 'Data Designer', 'Data Designer');
      const tree = page.getByRole('tree', { name: 'Environments and users' });
      const user = tree.getByRole('treeitem', { name: 'reconciliation.analyst@example.com' });
      if (!(await user.isVisible())) await tree.getByRole('treeitem', { name: '01_SIT-A' }).getByRole('button', { name: 'Expand' }).click();
      await user.click();
      const accounts = page.getByRole('table', { name: 'Accounts' });
      await accounts.getByRole('row').nth(2).waitFor();
      const rows = accounts.getByRole('row').filter({ has: page.getByRole('cell') });
      return [
        ...(await shownWhole(tree.getByRole('treeitem'), 'a tree name', { hover: true })),
        ...(await shownWhole(accounts.getByRole('columnheader'), 'an account table heading')),
        ...(await shownWhole(rows.locator('td:nth-child(-n+3)'), 'a BIC, account number or currency')),
        ...(await shownWhole(rows.locator('td:nth-child(4)'), 'a history name', { hover: true })),
      ];
    },
  },
  {
    what: 'the figures of the large-amounts history and of its quick statement',
    async check(page) {
      await show(page, 'Account Histories', 'Editing Account History for');
      await page.getByRole('combobox', { name: 'Account history' }).selectOption('0012_LargeAmounts');
      const entries = page.getByRole('table', { name: 'Entries' });
      await entries.getByRole('cell', { name: '999,999,999.99' }).first().waitFor();
      const found = await shownWhole(entries.locator('td.num'), 'a figure');
      await page.getByRole('button', { name: 'New message' }).click();
      await page.getByRole('menuitem', { name: 'Add customer statement (MT940)' }).click();
      const dialog = page.getByRole('dialog', { name: 'Quick statement' });
      found.push(...(await shownWhole(dialog.getByRole('table', { name: 'Reported entries' }).locator('td.num'), 'a listed amount')));
      await dialog.getByRole('button', { name: 'Cancel' }).click();
      await dialog.waitFor({ state: 'detached' });
      return found;
    },
  },
  {
    what: 'the entry table headings of Account Histories',
    async check(page) {
      await show(page, 'Account Histories', 'Editing Account History for');
      return shownWhole(page.getByRole('table', { name: 'Entries' }).getByRole('columnheader'), this.what);
    },
  },
  {
    what: "the quick statement's type choice",
    async check(page) {
      await show(page, 'Account Histories', 'Editing Account History for');
      await page.getByRole('button', { name: 'New message' }).click();
      await page.getByRole('menuitem', { name: 'Add customer statement (MT940)' }).click();
      const dialog = page.getByRole('dialog', { name: 'Quick statement' });
      const choice = dialog.getByRole('combobox', { name: 'Transaction type:' });
      assert.equal(await choice.locator('option:checked').textContent(), 'Customer Statement (MT940)');
      const fits = await choice.evaluate(choiceFits);
      await dialog.getByRole('button', { name: 'Cancel' }).click();
      await dialog.waitFor({ state: 'detached' });
      return fits ? [] : [`${this.what} is narrower than its longest label`];
    },
  },
  {
    what: "the Transaction Generator's problem badge and transaction label",
    async check(page) {
      await show(page, 'Transaction Generator', 'Transaction generator');
      const row = page.getByRole('table', { name: 'Entries' }).getByRole('row').filter({ hasText: `[Id: ${PROBLEM_ID},` });
      const cell = row.getByRole('cell').nth(3);
      return [...(await shownWhole(cell.getByText('!', { exact: true }), 'the problem badge')), ...(await shownWhole(cell, this.what, { hover: true }))];
    },
  },
  {
    what: "the generation report's file names",
    async check(page) {
      await show(page, 'Transaction Generator', 'Transaction generator');
      await page.getByRole('button', { name: 'Generate all' }).click();
      const report = page.getByRole('dialog', { name: 'Generated messages' });
      const files = report.getByRole('table', { name: 'Files' });
      await files.waitFor();
      const found = await shownWhole(files.getByRole('row').filter({ has: page.getByRole('cell') }).getByRole('cell').first(), this.what);
      await report.getByRole('button', { name: 'Done' }).click();
      await report.waitFor({ state: 'detached' });
      return found;
    },
  },
  {
    what: "the editor's sub-title and field labels",
    async check(page) {
      await show(page, 'Message Editor', 'Message editor');
      await newDraft(page);
      const name = '0012_KAVRGB20XXX_100200301_261012_MT940_940_full+61+86+64+65_with_a_long_tail.txt';
      await page.evaluate((path) => (window.__quorvaneTest.store.editor.draftPath = path), `/home/someone/messages/${name}`);
      const subtitle = page.getByText(name, { exact: false });
      await subtitle.waitFor();
      const found = await shownWhole(subtitle, 'the sub-title', { hover: true });
      for (const label of ['Receiver Output Date', 'Receiver Output Time', 'MIR Sequence Number']) {
        found.push(...(await shownWhole(page.getByText(label, { exact: true }), 'a field label')));
      }
      return found;
    },
  },
  {
    what: 'long findings under "Checks"',
    async check(page) {
      await show(page, 'Validator', 'Validator');
      const long = 'X'.repeat(90);
      const text = [
        '{1:F01EKSBGB2MAXXX5342564575}{2:O9001953120109EKSBGB2MAXXX36271274661201091341N}{4:',
        `:20:${long}`,
        ':21:UK-1752829',
        ':25:11060212010010',
        ':32A:120109USD0,01',
        `:72:/${long}`,
        '-}',
      ].join('\r\n');
      await page.getByRole('textbox').fill(text);
      const findings = page.getByRole('list', { name: 'Issues' }).getByRole('listitem');
      await findings.first().waitFor();
      return shownWhole(findings, this.what);
    },
  },
];

describe('Page layout at the smallest and at the default window size', () => {
  for (const size of SIZES) {
    it(`keeps every control of every page within reach at ${size.width}×${size.height}`, async () => {
      const session = await openAt(size);
      const { page } = session;
      try {
        const found = [];
        for (const { label, heading, prepare } of PAGES) {
          await show(page, label, heading);
          await prepare?.(page);
          for (const problem of await page.evaluate(outOfReach)) found.push(`${label}: ${problem}`);
        }
        assert.deepEqual(found, []);
        assert.deepEqual(session.problems, []);
      } finally {
        await harness.close(session);
      }
    });

    it(`shows the texts a user needs whole, or whole on hover, at ${size.width}×${size.height}`, async () => {
      const session = await openAt(size);
      const { page } = session;
      try {
        const found = [];
        for (const text of TEXTS) found.push(...(await text.check(page)));
        assert.deepEqual(found, []);
        assert.deepEqual(session.problems, []);
      } finally {
        await harness.close(session);
      }
    });
  }
});

describe('Message Library note', () => {
  it('names a document of the repository that lists every sample kept with a finding', async () => {
    const session = await harness.open();
    const { page } = session;
    try {
      assert.equal(await startedScreen(page), 'app');
      await show(page, 'Message Library', 'Message Library');
      const note = await page.getByText('standards review').textContent();
      const named = note.match(/docs\/[\w.-]+\.md/)?.[0];
      assert.ok(named, `the note names no document: ${note}`);
      assert.ok(existsSync(join(root, named)), `${named} does not exist`);
      const review = readFileSync(join(root, named), 'utf8');

      const flagged = await page.evaluate(async () => {
        const ask = async (cmd, args) => JSON.parse(await window.__quorvaneShell('engine', { cmd: JSON.stringify(cmd), args: JSON.stringify(args) })).ok;
        const names = [];
        for (const entry of await ask('library', {})) {
          const [checked] = await ask('validate', { text: entry.text });
          if (checked.issues.length > 0) names.push(entry.name);
        }
        return names;
      });
      for (const name of flagged) assert.ok(review.includes(name), `${named} does not name ${name}, which keeps a finding`);
    } finally {
      await harness.close(session);
    }
  });
});
