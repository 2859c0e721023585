// Runs requests through the built engine driver (quorvane-engine), for the tests that hold the
// interface's mirrors of engine rules against the engine itself. The driver comes from the
// CMake build folder QUORVANE_BUILD_DIR (relative to the repository), else build/test, else
// build/shell; without a build the caller skips its comparison.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';

// The tests run from ui/ (or anywhere below the repository): the root is the folder above that
// holds the engine's sources.
function repositoryRoot() {
  let folder = process.cwd();
  while (!existsSync(join(folder, 'quorvane-core')) && dirname(folder) !== folder) folder = dirname(folder);
  return folder;
}

export function engineDriverPath() {
  const folders = process.env.QUORVANE_BUILD_DIR ? [process.env.QUORVANE_BUILD_DIR] : ['build/test', 'build/shell'];
  for (const folder of folders) {
    const path = join(resolve(repositoryRoot(), folder), 'app', 'quorvane-engine');
    if (existsSync(path)) return path;
  }
  return undefined;
}

export function runEngine(requests) {
  return runEngineLines(requests.map((request) => JSON.stringify(request))).map((line) => JSON.parse(line));
}

// The same with requests and answers as JSON texts, for values JSON.parse would round (64-bit
// integers beyond 2^53).
export function runEngineLines(lines) {
  const engine = engineDriverPath();
  if (!engine) throw new Error('the engine driver is not built');
  const dataDir = mkdtempSync(join(tmpdir(), 'quorvane-vitest-'));
  try {
    const run = spawnSync(engine, [], {
      input: lines.join('\n') + '\n',
      env: { ...process.env, QUORVANE_DATA_DIR: dataDir, HOME: dataDir },
      encoding: 'utf8',
      maxBuffer: 64 << 20,
    });
    if (run.status !== 0) throw new Error(`the engine driver failed: ${run.stderr}`);
    return run.stdout.split('\n').filter((line) => line !== '');
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
}
