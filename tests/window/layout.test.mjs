// What the shipped window shows is never cut, at its default size and at its smallest: the page
// itself never gets smaller than 1060 × 620 however small the window is asked to be, the figures
// of Account Histories (the sample history of large amounts) and of the quick statement's list
// show whole, a menu opens under its button, a dialog dims the whole window, and the history page's head stays one line at the
// default size, and one 52 px row at the smallest whatever the history's name.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { Keys, until, useWindow } from './window.mjs';

const harness = useWindow();

const DEFAULT = [1360, 860];
const SMALLEST = [1060, 620];

// A web process that outlives its window by a moment may still write its shader cache into the
// home folder while the harness removes it; resized windows draw enough to make that likely.
const open = () => harness.open({ env: { MESA_SHADER_CACHE_DISABLE: 'true' } });

const viewport = (app) => app.exec('return [innerWidth, innerHeight];');

/** Asks for a window of that size as a user's resize does; answers the page's size once it has changed. */
async function resizeTo(app, width, height) {
  const before = await viewport(app);
  await app.command('POST', '/window/rect', { width, height });
  return until(async () => {
    const now = await viewport(app);
    return now[0] !== before[0] || now[1] !== before[1] ? now : null;
  }, `the page to change from ${before.join(' × ')}`);
}

// In the page: the figure cells of a table, each with whether its text is cut (its text wider
// than its cell, or an ellipsis in it). Empty cells are figures not computed yet.
const FIGURE_CELLS = `
const table = document.querySelector('table[aria-label="' + arguments[0] + '"]');
if (!table) return null;
return [...table.querySelectorAll('tbody td.num')].map((cell) => ({
  text: cell.textContent.trim(),
  cut: cell.scrollWidth > cell.clientWidth || cell.textContent.includes('…'),
}));`;

/** The figure cells of that table once all of them hold a figure. */
function figures(app, table) {
  return until(async () => {
    const cells = await app.exec(FIGURE_CELLS, table);
    return cells && cells.length > 0 && cells.every((cell) => cell.text !== '') ? cells : null;
  }, `the figures of "${table}"`);
}

const cutOnes = (cells) => cells.filter((cell) => cell.cut).map((cell) => cell.text);

/** What is cut of the large-amounts history and of its quick statement's list, at the window's size now. */
async function cutFigures(app) {
  const entries = await figures(app, 'Entries');
  assert.ok(entries.some((cell) => cell.text === '999,999,999.99'), JSON.stringify(entries));
  const cut = cutOnes(entries);
  await app.click('button', 'New message');
  // The menu opens just under its button, whatever the window's size, and its veil covers the window.
  const [button, menu, veil] = await until(
    () =>
      app.exec(`const menu = document.querySelector('[role="menu"][aria-label="New message"]');
        const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'New message');
        const box = (element) => { const r = element.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
        return menu ? [box(button), box(menu), box(menu.previousElementSibling)] : null;`),
    'the New message menu',
  );
  assert.ok(menu.top >= button.bottom && menu.top <= button.bottom + 8, JSON.stringify({ button, menu }));
  assert.ok(menu.left < button.right && menu.right > button.left, JSON.stringify({ button, menu }));
  const [width, height] = await viewport(app);
  assert.deepEqual([veil.left, veil.top, veil.right, veil.bottom], [0, 0, width, height]);
  await app.click('menuitem', 'Add customer statement (MT940)');
  await app.find('dialog', 'Quick statement');
  // The dialog's dimming layer covers the whole window, at whatever size.
  const dimmed = await app.exec(`const box = document.querySelector('[role="dialog"]').parentElement.getBoundingClientRect();
    return [box.left, box.top, box.width, box.height];`);
  assert.deepEqual(dimmed, [0, 0, ...(await viewport(app))]);
  // A box placed on the window as menus and dialogs are, even one reaching past its edges with
  // something focused out there, moves nothing: the page itself never scrolls.
  const scrolled = await app.exec(`const probe = document.createElement('div');
    probe.style.cssText = 'position: absolute; left: 0; top: 0; width: ' + 2 * innerWidth + 'px; height: ' + 2 * innerHeight + 'px';
    const far = document.createElement('button');
    far.style.cssText = 'position: absolute; right: 0; bottom: 0';
    probe.append(far);
    document.getElementById('app').append(probe);
    far.focus();
    far.scrollIntoView();
    const offsets = [document.documentElement, document.body, document.getElementById('app')].flatMap((box) => [box.scrollLeft, box.scrollTop]);
    probe.remove();
    return offsets;`);
  assert.deepEqual(scrolled, [0, 0, 0, 0, 0, 0]);
  const listed = await figures(app, 'Reported entries');
  assert.ok(listed.some((cell) => cell.text === '999,999,999.99'), JSON.stringify(listed));
  cut.push(...cutOnes(listed));
  await app.click('button', 'Cancel', { role: 'dialog', name: 'Quick statement' });
  await app.gone('dialog', 'Quick statement');
  return cut;
}

describe('the window at its default and smallest sizes', () => {
  it('never lets the page get smaller than 1060 × 620', async () => {
    const app = await open();
    try {
      assert.equal(app.screen, 'app', app.log.join(''));
      assert.deepEqual(await viewport(app), DEFAULT);
      assert.deepEqual(await resizeTo(app, 700, 400), SMALLEST);
      assert.deepEqual(await resizeTo(app, 1200, 700), [1200, 700]);
      assert.deepEqual(await resizeTo(app, 1059, 619), SMALLEST);
    } finally {
      await harness.close(app);
    }
  });

  it('shows every figure of Account Histories whole, and its head on one line at the default size', async () => {
    const app = await open();
    try {
      assert.equal(app.screen, 'app', app.log.join(''));
      await app.showPage('Account Histories');
      await app.find('heading', 'Editing Account History for');
      await app.paste('combobox', 'Account history', null, '0012_LargeAmounts');

      assert.deepEqual(await viewport(app), DEFAULT);
      // One line: every part of the head lies beside every other, none below another.
      const oneLine = await app.exec(`const boxes = [...document.querySelector('.page-head').children]
          .map((part) => part.getBoundingClientRect()).filter((box) => box.width > 0);
        return Math.max(...boxes.map((box) => box.top)) < Math.min(...boxes.map((box) => box.bottom));`);
      assert.ok(oneLine, 'the head of Account Histories takes more than one line');
      assert.deepEqual(await cutFigures(app), [], `cut at ${DEFAULT.join(' × ')}`);

      assert.deepEqual(await resizeTo(app, ...SMALLEST), SMALLEST);
      assert.deepEqual(await cutFigures(app), [], `cut at ${SMALLEST.join(' × ')}`);
    } catch (error) {
      error.message += `\n--- the application's output ---\n${app.log.join('').slice(-4000)}`;
      throw error;
    } finally {
      await harness.close(app);
    }
  });

  it('keeps the head of Account Histories one 52 px row at the smallest size with a long history name', async () => {
    const app = await open();
    const long = 'Settlement accounts of the northern region, every currency and every branch, 2019 to 2025';
    try {
      assert.equal(app.screen, 'app', app.log.join(''));
      assert.deepEqual(await resizeTo(app, ...SMALLEST), SMALLEST);
      await app.showPage('Account Histories');
      await app.click('button', 'New');
      await app.valueOf('textbox', 'Name', null, (value) => value === 'New history');
      await app.fillIn('textbox', 'Name', null, long);
      await app.keys(Keys.tab);
      // The picker, shortened, shows the whole name on hover.
      const title = await app.readUntil('combobox', 'Account history', null, 'return el.title;', (text) => text.startsWith(long));
      assert.equal(title, `${long} (0 days, 0 accounts)`);
      const head = await app.exec(`const head = document.querySelector('.page-head');
        const box = (element) => { const r = element.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
        const buttons = [...head.querySelectorAll('button')].filter((b) => /^(Import|Export) CSV/.test(b.textContent.trim()));
        const picker = head.querySelector('select');
        return { head: box(head), height: head.getBoundingClientRect().height, buttons: buttons.map(box), picker: box(picker) };`);
      assert.equal(head.height, 52, JSON.stringify(head));
      assert.equal(head.buttons.length, 2);
      for (const button of head.buttons) {
        // On the head's one row, beside the picker, and within the window.
        assert.ok(button.top < head.picker.bottom && button.bottom > head.picker.top, JSON.stringify(head));
        assert.ok(button.top >= head.head.top && button.bottom <= head.head.bottom, JSON.stringify(head));
        assert.ok(button.right <= head.head.right, JSON.stringify(head));
      }
    } catch (error) {
      error.message += `\n--- the application's output ---\n${app.log.join('').slice(-4000)}`;
      throw error;
    } finally {
      await harness.close(app);
    }
  });
});
