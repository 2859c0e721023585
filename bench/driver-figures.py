#!/usr/bin/env python3
"""Times requests through quorvane-engine as a caller pays them: each request file (one JSON
request line, as bench_requests writes them) is sent to a new driver process, first once (the
first request of the process) and then WARM more times, in PROCESSES new processes; prints the best
first and the best warm time,
MB/s of request text, and the peak resident memory of the process as a multiple of the request.
The idle process's own resident memory is shown beside it.
  bench/driver-figures.py ENGINE REQUEST_FILE... [--warm N] [--processes N]
"""
import fcntl
import os
import subprocess
import sys
import threading
import time

F_SETPIPE_SZ = 1031
PIPE_BYTES = 1 << 20


def resident(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024
    return 0


def write_all(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def exchange(process, line):
    """Sends one request line and answers its answer line, reading and writing a megabyte at a
    time so that the caller's side costs as little as it can."""
    writer = threading.Thread(target=write_all, args=(process.stdin.fileno(), line))
    writer.start()
    chunks = []
    fd = process.stdout.fileno()
    while True:
        chunk = os.read(fd, PIPE_BYTES)
        if not chunk:
            break
        chunks.append(chunk)
        if chunk.endswith(b"\n"):
            break
    writer.join()
    return b"".join(chunks)


def measure_once(engine, path, warm):
    with open(path, "rb") as request_file:
        line = request_file.read()
    process = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    for pipe in (process.stdin, process.stdout):
        try:
            fcntl.fcntl(pipe.fileno(), F_SETPIPE_SZ, PIPE_BYTES)
        except OSError:
            pass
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
            answer = exchange(process, line)
            times.append(time.perf_counter() - start)
            if i == 0:
                first_peak = resident(process.pid, "VmHWM")
            if not answer.startswith(b'{"ok":'):
                raise SystemExit(f"{path}: {answer[:300]!r}")
        peak = resident(process.pid, "VmHWM")
    finally:
        process.stdin.close()
        process.wait()
    return len(line), times[0], min(times[1:]) if warm else times[0], first_peak, peak, idle, answer


def measure(engine, path, warm, processes):
    # The machine may be busy: the best of several new processes, each with its warm requests.
    runs = [measure_once(engine, path, warm) for _ in range(processes)]
    size, _, _, first_peak, peak, idle, answer = runs[0]
    first = min(run[1] for run in runs)
    best = min(run[2] for run in runs)
    first_peak = max(run[3] for run in runs)
    peak = max(run[4] for run in runs)
    times = [first]
    print(f"{os.path.basename(path):32} {size / 1e6:7.2f} MB  first {times[0] * 1e3:8.1f} ms  "
          f"warm {best * 1e3:8.1f} ms  {size / 1e6 / best:7.1f} MB/s  first/warm "
          f"{times[0] / best:5.2f}  peak first {first_peak / size:5.2f}x warm {peak / size:5.2f}x "
          f"(idle {idle / 1e6:.1f} MB, answer {len(answer) / 1e6:.1f} MB)")


def main():
    args = sys.argv[1:]
    options = {"--warm": 5, "--processes": 3}
    for option in options:
        if option in args:
            at = args.index(option)
            options[option] = int(args[at + 1])
            del args[at:at + 2]
    if len(args) < 2:
        raise SystemExit(__doc__)
    engine, paths = args[0], args[1:]
    for path in paths:
        measure(engine, path, options["--warm"], options["--processes"])


if __name__ == "__main__":
    main()
