#!/usr/bin/env python3
"""Times requests through quorvane-engine as a caller pays them: each request file (one JSON
request line, as bench_requests writes them) is sent to a new driver process, first once (the
first request of the process) and then WARM more times; prints the first and the best warm time,
MB/s of request text, and the peak resident memory of the process as a multiple of the request.
The idle process's own resident memory is shown beside it.
  bench/driver-figures.py ENGINE REQUEST_FILE... [--warm N]
"""
import os
import subprocess
import sys
import time


def resident(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024
    return 0


def measure(engine, path, warm):
    with open(path, "rb") as request_file:
        line = request_file.read()
    process = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        # A tiny request first would warm the process; only wait until it is ready to read.
        time.sleep(0.2)
        idle = resident(process.pid, "VmRSS")
        times = []
        peak = 0
        for i in range(1 + warm):
            if i == 1:
                # Peak resident memory of the warm requests only.
                with open(f"/proc/{process.pid}/clear_refs", "w") as refs:
                    refs.write("5")
            start = time.perf_counter()
            process.stdin.write(line)
            process.stdin.flush()
            answer = process.stdout.readline()
            times.append(time.perf_counter() - start)
            if i == 0:
                first_peak = resident(process.pid, "VmHWM")
            if not answer.startswith(b'{"ok":'):
                raise SystemExit(f"{path}: {answer[:300]!r}")
        peak = resident(process.pid, "VmHWM")
    finally:
        process.stdin.close()
        process.wait()
    size = len(line)
    best = min(times[1:]) if warm else times[0]
    print(f"{os.path.basename(path):32} {size / 1e6:7.2f} MB  first {times[0] * 1e3:8.1f} ms  "
          f"warm {best * 1e3:8.1f} ms  {size / 1e6 / best:7.1f} MB/s  first/warm "
          f"{times[0] / best:5.2f}  peak first {first_peak / size:5.2f}x warm {peak / size:5.2f}x "
          f"(idle {idle / 1e6:.1f} MB, answer {len(answer) / 1e6:.1f} MB)")


def main():
    args = sys.argv[1:]
    warm = 5
    if "--warm" in args:
        at = args.index("--warm")
        warm = int(args[at + 1])
        del args[at:at + 2]
    if len(args) < 2:
        raise SystemExit(__doc__)
    engine, paths = args[0], args[1:]
    for path in paths:
        measure(engine, path, warm)


if __name__ == "__main__":
    main()
