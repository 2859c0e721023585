// One window per data folder, and no other user can stand in for that window: a process of
// another user that holds the name the claim once used, and tries for the place it uses now,
// does not keep the owner's window from starting.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { describe, it } from 'node:test';
import { until, useWindow } from './window.mjs';

const harness = useWindow();

// Run as the other user: binds the old name (in the abstract namespace, at its exact length, as
// the window bound it) and a socket in every place it is given, prints for each "held" or the
// system's reason, and keeps them until it is ended.
const SQUATTER = String.raw`
use strict;
use Socket;
my ($old, $name, @places) = @ARGV;
my @held;
sub hold {
  my ($address) = @_;
  socket(my $socket, AF_UNIX, SOCK_STREAM, 0) or return "$!";
  (bind($socket, pack_sockaddr_un($address)) && listen($socket, 1)) or return "$!";
  push @held, $socket;
  return "held";
}
$| = 1;
my @report = (hold("\0$old"));
for my $place (@places) {
  (my $base = $place) =~ s{/[^/]*$}{};
  mkdir $base, 0777;
  mkdir $place, 0777;
  push @report, hold("$place/$name");
}
print join("\t", @report), "\n";
sleep;
`;

const isRoot = process.getuid?.() === 0;

/** The process and every process under it. */
function processTree(pid) {
  let children = [];
  try {
    children = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
  } catch {}
  return [String(pid), ...children.flatMap(processTree)];
}

/** Whether the process has ended (a zombie that only waits for its parent has). */
function ended(pid) {
  try {
    return /^\S+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return true;
  }
}

describe('a data folder that another user has squatted', () => {
  it('still opens its owner\'s window', { skip: !isRoot && 'needs root to run a process as another user' }, async () => {
    const dataDir = mkdtempSync(join(harness.scratch, 'data-'));
    const { dev, ino } = statSync(dataDir, { bigint: true });
    const oldName = `app.quorvane.desktop/data-folder/${dev.toString(16)}:${ino.toString(16)}`;
    const home = join(harness.scratch, 'home');
    const places = [process.env.XDG_RUNTIME_DIR, join(home, '.cache')]
      .filter(Boolean)
      .map((base) => join(base, 'app.quorvane.desktop-windows'));
    const squatter = spawn(
      'setpriv',
      ['--reuid=65534', '--regid=65534', '--clear-groups', 'perl', '-e', SQUATTER,
        oldName, `${dev.toString(16)}-${ino.toString(16)}.socket`, ...places],
      { stdio: ['ignore', 'pipe', 'inherit'] },
    );
    try {
      const line = await new Promise((done, fail) => {
        createInterface({ input: squatter.stdout }).once('line', done);
        squatter.once('exit', (code) => fail(new Error(`the squatter ended with ${code}`)));
      });
      const [old, ...reached] = line.split('\t');
      assert.equal(old, 'held', 'the other user holds the name the claim once used');
      assert.ok(!reached.includes('held'), `the other user reached the owner's place: ${line}`);

      const app = await harness.open({ dataDir });
      const tree = app.pid ? processTree(app.pid) : [];
      try {
        assert.equal(app.screen, 'app', app.log.join(''));
      } finally {
        await harness.close(app);
        // The web process outlives a window that was ended and may still write into the home
        // folder, which is removed after this file.
        await until(() => tree.every(ended), 'the window\'s processes to end');
      }
    } finally {
      squatter.kill();
    }
  });
});
