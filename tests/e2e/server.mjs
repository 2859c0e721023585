// A small test server for the built interface: it serves the files of the interface's build
// output with the page's content-security policy, and answers the page's shell commands through
// the quorvane-engine driver running on a data folder of the test's choosing. It listens on
// 127.0.0.1 only, forwards request and answer texts unchanged (so large integers pass intact),
// and stops by itself when its time is up.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, relative, sep } from 'node:path';

const MEDIA_TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
};

function listFiles(root) {
  const files = new Map();
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else files.set('/' + relative(root, path).split(sep).join('/'), path);
    }
  };
  walk(root);
  return files;
}

// The driver answers one line per request, in order; requests wait their turn. Answers stay
// bytes: the page receives them as the driver wrote them, an answer of megabytes neither decoded
// here nor encoded again.
class Driver {
  constructor(engine, env) {
    this.child = spawn(engine, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    this.waiting = [];
    this.exited = false;
    let parts = [];
    this.child.stdout.on('data', (chunk) => {
      let from = 0;
      for (let end = chunk.indexOf(10); end >= 0; end = chunk.indexOf(10, from)) {
        parts.push(chunk.subarray(from, end));
        this.waiting.shift()?.resolve(Buffer.concat(parts));
        parts = [];
        from = end + 1;
      }
      if (from < chunk.length) parts.push(chunk.subarray(from));
    });
    this.child.on('exit', () => {
      this.exited = true;
      for (const entry of this.waiting.splice(0)) entry.resolve('{"error":"the driver stopped"}');
    });
  }
  request(line) {
    if (this.exited) return Promise.resolve('{"error":"the driver stopped"}');
    return new Promise((resolve) => {
      this.waiting.push({ resolve });
      this.child.stdin.write(line + '\n');
    });
  }
  stop() {
    this.child.stdin.end();
  }
}

/**
 * A request's payload from its body: each argument's name and JSON text, each preceded by its
 * length in characters and a colon (see `shellTransportScript`), so that neither side escapes or
 * parses an argument of megabytes.
 */
function readPayload(body) {
  const payload = {};
  const take = (at) => {
    const colon = body.indexOf(':', at);
    const length = Number(body.slice(at, colon));
    if (colon < 0 || !Number.isInteger(length)) throw new Error(`a shell request's body is not framed at ${at}`);
    return [body.slice(colon + 1, colon + 1 + length), colon + 1 + length];
  };
  for (let at = 0; at < body.length; ) {
    const [key, next] = take(at);
    const [value, after] = take(next);
    payload[key] = value;
    at = after;
  }
  return payload;
}

/**
 * Starts the server. `override(command, cmd, payload)` may answer a request itself with an
 * envelope text (tests use it to make a command fail), or hold it back: it may answer a promise.
 */
export async function startServer({ dist, csp, engine, dataDir, home, override, lifetimeMs = 300_000, engineWorkers = 0 }) {
  const files = listFiles(dist);
  const policy = readFileSync(csp, 'utf8').trim();
  const env = { ...process.env, QUORVANE_DATA_DIR: dataDir, HOME: home };
  const driver = new Driver(engine, env);
  // The desktop shell runs every command on a worker of its own. A benchmark that must not
  // queue engine commands behind a save gives them drivers of their own, taken in turn.
  const workers = Array.from({ length: engineWorkers }, () => new Driver(engine, env));
  let turn = 0;
  const engineDriver = () => (workers.length ? workers[turn++ % workers.length] : driver);
  const log = [];

  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (request.method === 'POST' && url.pathname.startsWith('/__shell/')) {
      const command = decodeURIComponent(url.pathname.slice('/__shell/'.length));
      const chunks = [];
      request.on('data', (chunk) => chunks.push(chunk));
      request.on('end', async () => {
        let payload;
        try {
          payload = readPayload(Buffer.concat(chunks).toString('utf8'));
        } catch (error) {
          response.writeHead(200, { 'Content-Type': 'application/json' });
          response.end(JSON.stringify({ error: String(error) }));
          return;
        }
        const cmd = payload.cmd === undefined ? undefined : JSON.parse(payload.cmd);
        log.push({ command, cmd, at: Date.now(), args: payload.args });
        let answer = await override?.(command, cmd, payload);
        if (answer === undefined) {
          if (command === 'engine' || command === 'host') {
            const target = command === 'engine' ? engineDriver() : driver;
            answer = await target.request(`{"${command}":${payload.cmd},"args":${payload.args}}`);
          } else if (command === 'app_info') {
            answer = await driver.request('{"app_info":null}');
          } else {
            answer = JSON.stringify({ error: `Command ${command} not found` });
          }
        }
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(answer);
      });
      return;
    }
    const path = url.pathname === '/' ? '/index.html' : url.pathname;
    const file = request.method === 'GET' ? files.get(path) : undefined;
    if (!file) {
      response.writeHead(404);
      response.end();
      return;
    }
    const extension = path.slice(path.lastIndexOf('.'));
    response.writeHead(200, {
      'Content-Type': MEDIA_TYPES[extension] ?? 'application/octet-stream',
      'Content-Security-Policy': policy,
      'X-Content-Type-Options': 'nosniff',
    });
    response.end(readFileSync(file));
  });

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const close = () =>
    new Promise((resolve) => {
      clearTimeout(timer);
      driver.stop();
      for (const worker of workers) worker.stop();
      server.closeAllConnections?.();
      server.close(() => resolve());
    });
  const timer = setTimeout(close, lifetimeMs);
  timer.unref();
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    log,
    policy,
    close,
  };
}

/**
 * The init script that gives the page its shell: requests go to the test server. The page keeps
 * its own count as it sends (`sent`, with each engine or host command's name) and of the requests
 * not yet answered (`pending`), so a test can tell at once whether a timer it ran sent anything.
 */
export const shellTransportScript = `
  window.__quorvaneTest = { sent: [], pending: 0 };
  {
    // A text of megabytes is encoded and decoded in pieces, each in a task of its own, as the
    // desktop shell's channel carries it, so that keys typed meanwhile wait for one piece at most.
    const PIECE = 1 << 18;
    // A message to itself, not a timer: a chain of zero timers is held back 4 ms a link.
    const nextTask = () =>
      new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          channel.port1.close();
          resolve();
        };
        channel.port2.postMessage(null);
      });
    // Adds the text to the body as blobs of at most a piece, never cut between the two halves of
    // a character.
    const addText = async (body, text) => {
      for (let at = 0; at < text.length; ) {
        let end = Math.min(at + PIECE, text.length);
        const last = text.charCodeAt(end - 1);
        if (end < text.length && end - at > 1 && last >= 0xd800 && last <= 0xdbff) end--;
        body.push(new Blob([text.slice(at, end)]));
        at = end;
        if (at < text.length) await nextTask();
      }
    };
    // A text given in parts (as the page gives a large one) is gathered into pieces from them, so
    // that it is never laid out whole at once; a piece never ends in a character's first half.
    const addParts = async (body, parts) => {
      let piece = '';
      const send = async (text) => {
        const last = text.charCodeAt(text.length - 1);
        const carried = text.length > 1 && last >= 0xd800 && last <= 0xdbff;
        await addText(body, carried ? text.slice(0, -1) : text);
        await nextTask();
        return carried ? text.slice(-1) : '';
      };
      for (const part of parts) {
        if (piece.length + part.length <= PIECE) piece += part;
        else if (part.length <= PIECE) piece = (await send(piece)) + part;
        else piece = await send(piece + part);
      }
      await addText(body, piece);
    };
    // The answer's text in pieces of about PIECE bytes, as the desktop shell hands a large one over.
    const readPieces = async (response) => {
      const reader = response.body.getReader();
      const decoder = new TextDecoder();
      const pieces = [];
      let text = '';
      let since = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        // The body may come in chunks of megabytes: each is decoded a piece at a time too.
        for (let at = 0; at < value.byteLength; at += PIECE) {
          const chunk = value.subarray(at, at + PIECE);
          text += decoder.decode(chunk, { stream: true });
          since += chunk.byteLength;
          if (since >= PIECE) {
            pieces.push(text);
            text = '';
            since = 0;
            await nextTask();
          }
        }
      }
      text += decoder.decode();
      if (text !== '' || pieces.length === 0) pieces.push(text);
      return pieces;
    };
    window.__quorvaneShellPieces = async (command, payload, parts) => {
      const test = window.__quorvaneTest;
      test.sent.push({ command, cmd: payload.cmd === undefined ? undefined : JSON.parse(payload.cmd) });
      test.pending += 1;
      try {
        // Each argument's name and JSON text framed by its length, as the server reads them.
        const body = [];
        for (const [key, text] of Object.entries(payload)) {
          body.push(key.length + ':' + key + text.length + ':');
          if (parts?.[key]) await addParts(body, parts[key]);
          else await addText(body, text);
        }
        const response = await fetch('/__shell/' + encodeURIComponent(command), { method: 'POST', body: new Blob(body) });
        return await readPieces(response);
      } finally {
        test.pending -= 1;
      }
    };
    // The same, the answer's text whole, for callers that read it at once.
    window.__quorvaneShell = async (command, payload) => (await window.__quorvaneShellPieces(command, payload)).join('');
  }
`;
