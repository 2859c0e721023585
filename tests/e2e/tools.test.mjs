// The tools page as a user works it, with the real engine: the Regex Test Bed drawing samples
// from a pattern, and MT ↔ XML converting a message both ways and handing it to the editor.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { engine, eventually, sentCount, useInterface } from './harness.mjs';

const harness = useInterface();

function openTool(label, heading, options = {}) {
  return harness.openPage({ label, heading, ...options });
}

const samplesOf = async (page) => {
  const text = await page.getByTestId('samples').textContent();
  return text === '' ? [] : text.split('\n');
};

/** Waits until the samples shown satisfy `check`, and answers them. */
function samplesWhen(page, check) {
  return eventually(() => samplesOf(page), check, 'the samples');
}

describe('Regex Test Bed', () => {
  it('draws samples of the pattern, of a preset, and shows the engine’s error for a bad pattern', async () => {
    const session = await openTool('Regex Test Bed', 'Regular Expressions - Test bed');
    const { page } = session;
    try {
      const regex = page.getByRole('textbox', { name: 'RegEx:' });
      assert.equal(await regex.inputValue(), 'MF[A-Za-z0-9]{12}');
      const first = await samplesWhen(page, (lines) => lines.length === 10);
      for (const sample of first) assert.match(sample, /^MF[A-Za-z0-9]{12}$/);

      await page.getByRole('button', { name: 'GB test BIC' }).click();
      assert.equal(await regex.inputValue(), '[A-Z]{4}GB2[A-Z0-9](XXX)?');
      const bics = await samplesWhen(page, (lines) => lines.length === 10 && lines.every((l) => l.includes('GB2')));
      for (const bic of bics) assert.match(bic, /^[A-Z]{4}GB2[A-Z0-9](XXX)?$/);

      await regex.fill('(abc');
      await page.getByTestId('regex-error').waitFor();
      const expected = await engine(page, 'regexSamples', { pattern: '(abc' });
      assert.equal(await page.getByTestId('regex-error').textContent(), expected.error);
      assert.deepEqual(await samplesOf(page), []);

      await page.getByRole('button', { name: 'Time HHMM' }).click();
      const times = await samplesWhen(page, (lines) => lines.length === 10);
      for (const time of times) assert.match(time, /^([01][0-9]|2[0-3])[0-5][0-9]$/);
      assert.equal(await page.getByTestId('regex-error').count(), 0);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('applies a new count only on "Generate"; an emptied count asks for the engine’s default', async () => {
    const session = await openTool('Regex Test Bed', 'Regular Expressions - Test bed', {
      beforeLoad: (page) => page.clock.install(),
    });
    const { page, server } = session;
    try {
      await page.clock.runFor(250);
      const first = await samplesWhen(page, (lines) => lines.length === 10);
      const count = page.getByRole('spinbutton', { name: 'Count' });
      await count.fill('3');
      await page.clock.runFor(1000);
      const asked = server.log.filter((entry) => entry.cmd === 'regexSamples').length;
      assert.equal(asked, 1);
      assert.deepEqual(await samplesOf(page), first);
      await page.getByRole('button', { name: 'Generate' }).click();
      await samplesWhen(page, (lines) => lines.length === 3);

      await count.fill('');
      await page.getByRole('button', { name: 'Generate' }).click();
      await samplesWhen(page, (lines) => lines.length === 10);
      const last = server.log.filter((entry) => entry.cmd === 'regexSamples').at(-1);
      assert.deepEqual(JSON.parse(last.args), { pattern: 'MF[A-Za-z0-9]{12}' });
    } finally {
      await harness.close(session);
    }
  });

  it('starts afresh when shown again after MT ↔ XML', async () => {
    const session = await openTool('Regex Test Bed', 'Regular Expressions - Test bed');
    const { page } = session;
    try {
      await page.getByRole('textbox', { name: 'RegEx:' }).fill('[0-9]{3}');
      await page.getByRole('button', { name: 'MT ↔ XML' }).click();
      await page.getByRole('heading', { name: 'MT ↔ XML' }).waitFor();
      await page.getByRole('button', { name: 'Regex Test Bed' }).click();
      assert.equal(await page.getByRole('textbox', { name: 'RegEx:' }).inputValue(), 'MF[A-Za-z0-9]{12}');
    } finally {
      await harness.close(session);
    }
  });
});

/** Pastes `text` over the whole text of an editor, as Ctrl+A then Ctrl+V do. */
async function put(page, editor, text) {
  await editor.focus();
  await page.keyboard.press('Control+A');
  await editor.evaluate((node, text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    node.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

/** What the side's Copy button puts on the clipboard. */
async function copied(page, side) {
  await page.getByRole('region', { name: side }).getByRole('button', { name: 'Copy' }).click();
  return page.evaluate(() => navigator.clipboard.readText());
}

describe('MT ↔ XML', () => {
  it('converts a library message to XML and back to the same FIN text', async () => {
    const session = await openTool('MT ↔ XML', 'MT ↔ XML');
    const { page } = session;
    try {
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
      const library = (await engine(page, 'library', null)).ok;
      const sample = library.find((entry) => typeof entry.text === 'string' && entry.text.startsWith('{1:'));
      const fin = page.getByRole('textbox', { name: 'MT (FIN) text' });
      const xml = page.getByRole('textbox', { name: 'XML text' });
      const openInEditor = page.getByRole('button', { name: 'Open in editor' });
      assert.equal(await openInEditor.isDisabled(), true);

      const canonical = (await engine(page, 'fromXml', { text: (await engine(page, 'toXml', { text: sample.text })).ok })).ok;
      await put(page, fin, sample.text);
      await eventually(() => openInEditor.isEnabled(), Boolean, 'Open in editor to be enabled');
      await page.getByRole('button', { name: 'MT to XML →' }).click();
      await eventually(() => xml.innerText(), (text) => text.includes('<message>'), 'the XML');
      await put(page, fin, '');
      await page.getByRole('button', { name: '← XML to MT' }).click();
      await eventually(() => fin.innerText(), (text) => text.trim() !== '', 'the FIN text');
      // The engine's text exactly, CR LF and all.
      assert.equal(await copied(page, 'MT (FIN)'), canonical);
      assert.equal(canonical.replace(/\r\n/g, '\n').trim(), sample.text.replace(/\r\n/g, '\n').trim());

      await put(page, xml, '<message><block4>');
      await page.getByRole('button', { name: '← XML to MT' }).click();
      const error = page.getByRole('alert');
      await error.waitFor();
      assert.match(await error.textContent(), /^XML error at byte \d+: /);
      assert.equal(await copied(page, 'MT (FIN)'), canonical);
      await page.getByRole('button', { name: 'MT to XML →' }).click();
      await error.waitFor({ state: 'detached' });

      await openInEditor.click();
      await page.waitForFunction(() => window.__quorvaneTest.store.view === 'editor' && window.__quorvaneTest.store.editor.draft);
      assert.equal(await page.evaluate(() => window.__quorvaneTest.store.editor.draftPath), undefined);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });

  it('copies each side with its own text and line ends, CR LF and lone LF alike', async () => {
    const session = await openTool('MT ↔ XML', 'MT ↔ XML');
    const { page } = session;
    try {
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
      const finText = '{1:F01}\r\n:20:ONE\r\n:21:TWO\n-}';
      const xmlText = '<message>\r\n  <block1/>\n</message>\r\n';
      await put(page, page.getByRole('textbox', { name: 'MT (FIN) text' }), finText);
      await put(page, page.getByRole('textbox', { name: 'XML text' }), xmlText);
      assert.equal(await copied(page, 'MT (FIN)'), finText);
      assert.equal(await copied(page, 'XML'), xmlText);
      assert.deepEqual(session.problems, []);
    } finally {
      await harness.close(session);
    }
  });
  it('refuses a Count below 1, saying why, and sends nothing for it', async () => {
    // The page's pause before it draws runs on Playwright's clock (in real time until paused).
    const session = await openTool('Regex Test Bed', 'Regular Expressions - Test bed', { beforeLoad: (page) => page.clock.install() });
    const { page } = session;
    try {
      await samplesWhen(page, (lines) => lines.length === 10);
      const count = page.getByRole('spinbutton', { name: 'Count' });
      const generate = page.getByRole('button', { name: 'Generate' });
      for (const typed of ['0', '-5']) {
        await count.fill(typed);
        await page.getByText('Count: a whole number from 1 to 1000.').waitFor();
        assert.ok(await generate.isDisabled());
      }
      const asked = await sentCount(page, 'regexSamples');
      await page.clock.pauseAt(Date.now() + 1_000);
      await page.getByRole('textbox').first().fill('[0-9]{3}');
      await page.clock.runFor(2_000);
      assert.equal(await sentCount(page, 'regexSamples'), asked);
      await page.clock.resume();
      await count.fill('4');
      await generate.click();
      await samplesWhen(page, (lines) => lines.length === 4);
    } finally {
      await harness.close(session);
    }
  });
});
