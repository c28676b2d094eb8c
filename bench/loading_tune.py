#!/usr/bin/env python3
"""The loading tune as a learner hears it: the real program started on a
fresh copy of its built data folder, its sound sent to a null sink of this
bench's own, whose monitor is recorded from before the program starts until
the tune has been quiet for a second (or 20 s have passed). Per start-up it
prints how long the tune is heard (from its first to its last sample above a
twentieth of its peak), its peak, and how loud its last 2 ms are, as a share
of full scale and of its peak: a tune that fades out ends far below its peak,
one cut off mid-note ends in a click at about its own level.

    bench/loading_tune.py [--baseline PROGRAM] PROGRAM [runs, default 3]

Each program runs on the data folder built next to it (build/data beside
build/sonoptra); with --baseline the two take turns run by run. Needs the
test sound server and display (scripts/test-env.sh) and parec.
"""
import array
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

RATE = 44100


def heard(samples):
    """(ms heard, peak, peak of the last 2 ms) of the recording's sound."""
    peak = max((abs(v) for v in samples), default=0)
    if peak == 0:
        return 0.0, 0, 0
    first = 0
    while first < len(samples) and abs(samples[first]) < peak / 20:
        first += 1
    last = len(samples)
    while last > first and abs(samples[last - 1]) < peak / 20:
        last -= 1
    tail = samples[max(first, last - RATE * 2 // 1000):last]
    return (last - first) * 1000.0 / RATE, peak, max(abs(v) for v in tail)


def read_samples(path):
    data = array.array("h")
    with open(path, "rb") as f:
        raw = f.read()
    data.frombytes(raw[: len(raw) // 2 * 2])
    return data


def one_start(program, sink, scratch):
    data = os.path.join(os.path.dirname(program), "data")
    root = os.path.join(scratch, "appdata")
    shutil.rmtree(root, ignore_errors=True)
    shutil.copytree(data, root, symlinks=True)
    raw = os.path.join(scratch, "monitor.raw")
    if os.path.exists(raw):
        os.remove(raw)
    trace = open(os.path.join(scratch, "trace.txt"), "w")
    rec = subprocess.Popen(["parec", "-d", sink + ".monitor", "--raw", "--format=s16le", "--rate=44100",
                            "--channels=1", "--latency-msec=20", raw])
    # The recorder runs before the program starts: wait until it writes.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and (not os.path.exists(raw) or os.path.getsize(raw) < RATE):
        time.sleep(0.05)
    env = dict(os.environ, SONOPTRA_APPDATA=root, SONOPTRA_TRACE="1", PULSE_SINK=sink)
    prog = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=trace)
    # Until the tune, once heard, has been quiet for a second.
    started = time.monotonic()
    loud_seen = False
    while time.monotonic() - started < 20:
        time.sleep(0.25)
        s = read_samples(raw)
        last_second = s[-RATE:]
        loud_now = any(abs(v) > 300 for v in last_second)
        loud_seen = loud_seen or any(abs(v) > 300 for v in s[-RATE // 4 - RATE:])
        if loud_seen and not loud_now and time.monotonic() - started > 3:
            break
    prog.send_signal(signal.SIGKILL)
    prog.wait()
    rec.send_signal(signal.SIGINT)
    rec.wait()
    trace.close()
    return heard(read_samples(raw))


def main(argv):
    args = argv[1:]
    baseline = None
    if len(args) >= 2 and args[0] == "--baseline":
        baseline = args[1]
        args = args[2:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    program = args[0]
    runs = int(args[1]) if len(args) > 1 else 3
    sink = "loadingtune%d" % os.getpid()
    module = subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=" + sink, "rate=44100"],
                            capture_output=True, text=True, check=True).stdout.strip()
    scratch = tempfile.mkdtemp(prefix="sonoptra-bench-tune-")
    try:
        print("| run | build | heard ms | peak | last 2 ms peak | of full scale | of its peak |")
        print("|---|---|---|---|---|---|---|")
        for run in range(1, runs + 1):
            for name, prog in ([("baseline", baseline)] if baseline else []) + [("this build", program)]:
                ms, peak, end = one_start(prog, sink, scratch)
                print("| %d | %s | %.0f | %d | %d | %.3f | %.2f |" %
                      (run, name, ms, peak, end, end / 32768.0, end / peak if peak else 0), flush=True)
    finally:
        subprocess.run(["pactl", "unload-module", module])
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
