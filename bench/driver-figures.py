#!/usr/bin/env python3
"""Times requests through quorvane-engine as a caller pays them: each request file (one JSON
request line, as bench_requests writes them) is sent to a new driver process, first once (the
first request of the process) and then WARM more times, in PROCESSES new processes; prints the best
first and the best warm time,
MB/s of request text, and the peak resident memory of the process as a multiple of the request;
then the medians of the first and of the warm times.
The idle process's own resident memory is shown beside it.
  bench/driver-figures.py ENGINE REQUEST_FILE... [--warm N] [--processes N]
"""
import fcntl
import os
import statistics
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


class Receiver:
    """The caller's side of the answers: read a megabyte at a time into one buffer that is kept
    for the whole run and grows only when an answer needs more, so that the caller pays neither
    a copy of the answer nor fresh memory for it (where memory is mapped lazily, a fresh 35 MB
    block costs as much as the driver's whole answer)."""

    def __init__(self):
        self.buffer = bytearray(PIPE_BYTES)

    def read_line(self, fd):
        """Reads one answer line; answers its length."""
        size = 0
        while True:
            if len(self.buffer) - size < PIPE_BYTES:
                self.buffer.extend(bytes(len(self.buffer)))
            with memoryview(self.buffer) as view:
                got = os.readv(fd, [view[size:size + PIPE_BYTES]])
            if not got:
                break
            size += got
            if self.buffer[size - 1] == ord("\n"):
                break
        return size


def exchange(process, line, receiver):
    """Sends one request line and reads its answer line, writing a megabyte at a time from
    another thread while the answer is read."""
    writer = threading.Thread(target=write_all, args=(process.stdin.fileno(), line))
    writer.start()
    size = receiver.read_line(process.stdout.fileno())
    writer.join()
    return size


def measure_once(engine, path, warm, receiver):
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
            answer_size = exchange(process, line, receiver)
            times.append(time.perf_counter() - start)
            if i == 0:
                first_peak = resident(process.pid, "VmHWM")
            if not receiver.buffer.startswith(b'{"ok":'):
                raise SystemExit(f"{path}: {bytes(receiver.buffer[:min(answer_size, 300)])!r}")
        peak = resident(process.pid, "VmHWM")
    finally:
        process.stdin.close()
        process.wait()
    return (len(line), times[0], times[1:] or times[:1], first_peak, peak, idle, answer_size)


def measure(engine, path, warm, processes, receiver):
    # The machine may be busy: the best of several new processes, each with its warm requests.
    runs = [measure_once(engine, path, warm, receiver) for _ in range(processes)]
    size, _, _, first_peak, peak, idle, answer_size = runs[0]
    firsts = [run[1] for run in runs]
    warms = [t for run in runs for t in run[2]]
    first, best = min(firsts), min(warms)
    first_peak = max(run[3] for run in runs)
    peak = max(run[4] for run in runs)
    print(f"{os.path.basename(path):32} {size / 1e6:7.2f} MB  first {first * 1e3:8.1f} ms  "
          f"warm {best * 1e3:8.1f} ms  {size / 1e6 / best:7.1f} MB/s  first/warm "
          f"{first / best:5.2f}  peak first {first_peak / size:5.2f}x warm {peak / size:5.2f}x "
          f"(idle {idle / 1e6:.1f} MB, answer {answer_size / 1e6:.1f} MB)")
    print(f"{'':32} {'':10} median first {statistics.median(firsts) * 1e3:8.1f} ms  warm "
          f"{statistics.median(warms) * 1e3:8.1f} ms  {size / 1e6 / statistics.median(warms):7.1f} MB/s")


def take_options(args, options):
    """Takes each "--name N" of `options` out of `args`, its number in place of the default."""
    for option in options:
        if option in args:
            at = args.index(option)
            options[option] = int(args[at + 1])
            del args[at:at + 2]
    return options


def main():
    args = sys.argv[1:]
    options = take_options(args, {"--warm": 5, "--processes": 3})
    if len(args) < 2:
        raise SystemExit(__doc__)
    engine, paths = args[0], args[1:]
    receiver = Receiver()
    for path in paths:
        measure(engine, path, options["--warm"], options["--processes"], receiver)


if __name__ == "__main__":
    main()
