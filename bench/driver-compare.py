#!/usr/bin/env python3
"""Compares builds of quorvane-engine on what a caller pays for a request in a new process: its
first request's time against the warm ones after it, and the process's peak resident memory
(VmHWM) once the first request is answered, as a multiple of the request. Each round starts every
build once per request file (the order of the builds alternating from round to round, so that a
busy machine weighs on each alike), sends the request once and then WARM more times; prints, per
build and request, the median and the spread (lowest-highest) over the rounds of the first time,
the median warm time, first/warm, and the peak as a multiple of the request; then the same for
the time the driver spent on a processor (its threads together, without the time it waited for one,
so that a busy machine shows less in it), with the page faults of the first request.
Request files are one JSON request line each, as bench_requests writes them.
  bench/driver-compare.py LABEL=ENGINE... -- REQUEST_FILE... [--rounds N] [--warm N]
e.g. bench/driver-compare.py base=../wt-base/build/release/app/quorvane-engine \\
       new=build/release/app/quorvane-engine -- /tmp/requests/validate.json --rounds 15
"""
import importlib.util
import os
import statistics
import subprocess
import sys
import time

_spec = importlib.util.spec_from_file_location(
    "driver_figures", os.path.join(os.path.dirname(os.path.abspath(__file__)), "driver-figures.py"))
figures = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(figures)


def ready(pid):
    """Waits until the process waits on its standard input: started (and started again, should it
    restart itself for its allocator) and idle."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/wchan") as wchan:
                waiting = wchan.read().strip()
            with open(f"/proc/{pid}/stat") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            waiting, state = "", ""
        if state == "S" and waiting in ("pipe_read", "pipe_wait", "anon_pipe_read"):
            return
        time.sleep(0.005)
    raise SystemExit(f"process {pid} did not start reading its input")


def cpu_and_faults(pid):
    """The process's time on a processor so far (all its threads, in seconds; a busy machine's
    queues left out) and its minor page faults."""
    cpu = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
                cpu += int(schedstat.read().split()[0])
        except OSError:
            pass
    with open(f"/proc/{pid}/stat") as stat:
        faults = int(stat.read().rsplit(")", 1)[1].split()[7])
    return cpu / 1e9, faults


def one_process(engine, line, warm, receiver):
    process = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    for pipe in (process.stdin, process.stdout):
        try:
            figures.fcntl.fcntl(pipe.fileno(), figures.F_SETPIPE_SZ, figures.PIPE_BYTES)
        except OSError:
            pass
    try:
        ready(process.pid)
        # A moment of quiet after start-up, as a caller's first request would find it.
        time.sleep(0.1)
        times = []
        cpus = []
        faults = []
        peak = 0
        for i in range(1 + warm):
            cpu_before, faults_before = cpu_and_faults(process.pid)
            start = time.perf_counter()
            size = figures.exchange(process, line, receiver)
            times.append(time.perf_counter() - start)
            cpu_after, faults_after = cpu_and_faults(process.pid)
            cpus.append(cpu_after - cpu_before)
            faults.append(faults_after - faults_before)
            if not receiver.buffer.startswith(b'{"ok":'):
                raise SystemExit(f"{engine}: {bytes(receiver.buffer[:min(size, 300)])!r}")
            if i == 0:
                peak = figures.resident(process.pid, "VmHWM")
    finally:
        process.stdin.close()
        process.wait()
    return (times[0], statistics.median(times[1:]), peak, cpus[0], statistics.median(cpus[1:]),
            faults[0])


def spread(values, scale, unit):
    return (f"{statistics.median(values) * scale:7.2f}{unit} "
            f"({min(values) * scale:.2f}-{max(values) * scale:.2f})")


def main():
    args = sys.argv[1:]
    options = figures.take_options(args, {"--rounds": 10, "--warm": 5})
    if "--" not in args:
        raise SystemExit(__doc__)
    split = args.index("--")
    builds = [build.split("=", 1) for build in args[:split]]
    paths = args[split + 1:]
    if not builds or not paths or any(len(build) != 2 for build in builds):
        raise SystemExit(__doc__)
    lines = {}
    for path in paths:
        with open(path, "rb") as request_file:
            lines[path] = request_file.read()
    receiver = figures.Receiver()
    results = {(label, path): [] for label, _ in builds for path in paths}
    for round_number in range(options["--rounds"]):
        order = builds if round_number % 2 == 0 else builds[::-1]
        for path in paths:
            for label, engine in order:
                results[(label, path)].append(
                    one_process(engine, lines[path], options["--warm"], receiver))
    for path in paths:
        size = len(lines[path])
        print(f"{os.path.basename(path)} ({size / 1e6:.2f} MB), {options['--rounds']} rounds, "
              f"median (lowest-highest)")
        for label, _ in builds:
            runs = results[(label, path)]
            firsts = [run[0] for run in runs]
            warms = [run[1] for run in runs]
            ratios = [run[0] / run[1] for run in runs]
            peaks = [run[2] / size for run in runs]
            cpu_ratios = [run[3] / run[4] for run in runs]
            print(f"  {label:8} first {spread(firsts, 1e3, ' ms')}  warm {spread(warms, 1e3, ' ms')}"
                  f"  first/warm {spread(ratios, 1, 'x')}  peak {spread(peaks, 1, 'x')}"
                  f" = {statistics.median(run[2] for run in runs) / 1e6:.1f} MB")
            print(f"  {'':8} processor time first {spread([run[3] for run in runs], 1e3, ' ms')}"
                  f"  warm {spread([run[4] for run in runs], 1e3, ' ms')}"
                  f"  first/warm {spread(cpu_ratios, 1, 'x')}"
                  f"  page faults first {statistics.median(run[5] for run in runs):.0f}")


if __name__ == "__main__":
    main()
