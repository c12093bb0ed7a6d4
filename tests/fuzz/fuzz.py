"""Fuzz harness: random inputs through every public entry of the module for a bounded time.

Each batch of inputs runs in a worker process of its own, so that a crash (a segmentation fault,
an abort, a sanitizer report) ends the batch, not the run: the driver reports the crash with the
last input the worker wrote down, and goes on with the other entries. A batch that stops making
progress is killed and reported as a hang. At the end the driver prints, per entry, how many
inputs were tried and what was found, and exits non-zero if anything was.

    python tests/fuzz/fuzz.py --seconds 600            # what `make fuzz` runs (sanitizer build)
    python tests/fuzz/fuzz.py --seconds 60 --only rates.Bond --only date.Tenor
    python tests/fuzz/fuzz.py --include-awaiting-fixes # also the entries in AWAITING_FIXES

The module is imported from the path (`PYTHONPATH=build/asan` or `build/dev`). Every batch has a
seed; a reported input reproduces with `--worker --only NAME --seed SEED`.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

HERE = Path(__file__).resolve().parent

# Entries that still find faults whose fixes have not landed: they run only with
# --include-awaiting-fixes. Remove a line once its fix is in, so that the entry guards it.
AWAITING_FIXES: dict[str, str] = {}

# Worker exit status for "the checks found a failing input" (any other non-zero status is a
# crash: a signal, a sanitizer report, an error outside the checks).
FOUND_FAILURE = 3
# Inputs per hypothesis run inside a worker; the worker checks the clock between runs.
CHUNK = 25


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=600.0, help="total time to fuzz")
    parser.add_argument("--batch-seconds", type=float, default=30.0,
                        help="time per worker process")
    parser.add_argument("--hang-seconds", type=float, default=120.0,
                        help="a batch that outlives its time by this much is killed as a hang")
    parser.add_argument("--seed", type=int, default=None, help="seed of the first batch")
    parser.add_argument("--only", action="append", default=[], help="fuzz only this entry")
    parser.add_argument("--include-awaiting-fixes", action="store_true",
                        help="also fuzz the entries listed in AWAITING_FIXES")
    parser.add_argument("--list", action="store_true", help="list the entries and stop")
    parser.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--state", help=argparse.SUPPRESS)
    parser.add_argument("--counts", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        sys.exit(work(args))
    sys.exit(drive(args))


# ---------------------------------------------------------------------------------------------
# Driver


def selected_entries(args):
    sys.path.insert(0, str(HERE))
    from entries import ENTRIES

    unknown = [name for name in args.only if name not in ENTRIES]
    if unknown:
        raise SystemExit(f"unknown entries: {unknown}; --list shows them")
    names = args.only or list(ENTRIES)
    if not args.include_awaiting_fixes and not args.only:
        names = [name for name in names if name not in AWAITING_FIXES]
    return names, list(ENTRIES)


def drive(args):
    names, every_entry = selected_entries(args)
    if args.list:
        for name in every_entry:
            print(name + (f"    (awaiting fix: {AWAITING_FIXES[name]})"
                          if name in AWAITING_FIXES else ""))
        return 0
    seed = args.seed if args.seed is not None else int.from_bytes(os.urandom(4), "little")
    counts = {name: 0 for name in names}
    findings = {}
    active = list(names)
    deadline = time.monotonic() + args.seconds
    batch = 0
    print(f"fuzzing {len(active)} entries for {args.seconds:.0f} s, first seed {seed}",
          flush=True)
    skipped = [name for name in every_entry if name not in names and name in AWAITING_FIXES
               and not args.only]
    if skipped:
        print("not fuzzed (awaiting fixes; --include-awaiting-fixes runs them): "
              + ", ".join(skipped), flush=True)
    with tempfile.TemporaryDirectory(prefix="tarnbeck-fuzz-") as scratch:
        while active and time.monotonic() < deadline - 1:
            batch_seconds = min(args.batch_seconds, deadline - time.monotonic())
            batch_seed = seed + batch
            batch += 1
            outcome = run_batch(active, batch_seconds, args.hang_seconds, batch_seed,
                                Path(scratch))
            for name, tried in outcome["counts"].items():
                counts[name] += tried
            for name, finding in outcome["findings"].items():
                findings[name] = finding
                active.remove(name)
                print(f"\n{finding}\n", flush=True)
    report(counts, findings)
    return 1 if findings else 0


def run_batch(active, seconds, hang_seconds, seed, scratch):
    """One worker process over the active entries; what it tried and what it found."""
    state, counts_file = scratch / "state", scratch / "counts.json"
    for path in (state, counts_file):
        path.write_text("")
    command = [sys.executable, str(Path(__file__).resolve()), "--worker", "--seconds",
               str(seconds), "--seed", str(seed), "--state", str(state), "--counts",
               str(counts_file)]
    for name in active:
        command += ["--only", name]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, errors="replace")
    try:
        output, _ = process.communicate(timeout=seconds + hang_seconds)
        hung = False
    except subprocess.TimeoutExpired:
        process.kill()
        output, _ = process.communicate()
        hung = True
    counts = json.loads(counts_file.read_text() or "{}")
    findings = {}
    if hung or process.returncode not in (0, FOUND_FAILURE):
        entry, _, terms = state.read_text(errors="replace").partition("\n")
        entry = entry or active[0]
        counts[entry] = counts.get(entry, 0)
        what = ("hang: no result after " + f"{seconds + hang_seconds:.0f} s" if hung
                else describe_status(process.returncode))
        findings[entry] = (f"CRASH in {entry} ({what}), seed {seed}\n"
                           f"  last input: {terms}\n"
                           f"  rerun: {reproducer(entry, seed)}\n"
                           + indent(tail(output, 60)))
    elif process.returncode == FOUND_FAILURE:
        for line in output.splitlines():
            if line.startswith("FAILED "):
                entry = line[len("FAILED "):]
                findings[entry] = (f"FAILED CHECK in {entry}, seed {seed}\n"
                                   f"  rerun: {reproducer(entry, seed)}\n"
                                   + indent(section(output, entry)))
    return {"counts": counts, "findings": findings}


def describe_status(status):
    if status < 0:
        try:
            return f"killed by {signal.Signals(-status).name}"
        except ValueError:
            return f"killed by signal {-status}"
    return f"exit status {status}: a sanitizer report or an error outside the checks"


def reproducer(entry, seed):
    return (f"PYTHONPATH={os.environ.get('PYTHONPATH', '')} {sys.executable} "
            f"tests/fuzz/fuzz.py --seconds 60 --only '{entry}' --seed {seed}")


def tail(text, lines):
    return "\n".join(text.splitlines()[-lines:])


def section(output, entry):
    """The worker's report for one entry: from its heading to the next heading."""
    lines, keep = [], False
    for line in output.splitlines():
        if line.startswith("=== "):
            keep = line == f"=== {entry}"
        if keep:
            lines.append(line)
    return "\n".join(lines[:150])


def indent(text):
    return "\n".join("    " + line for line in text.splitlines())


def report(counts, findings):
    width = max(len(name) for name in counts) if counts else 10
    print(f"\n{'entry':<{width}}  {'inputs':>8}  result")
    for name, tried in counts.items():
        result = findings[name].split("\n", 1)[0] if name in findings else "ok"
        print(f"{name:<{width}}  {tried:>8}  {result}")
    print(f"{'total':<{width}}  {sum(counts.values()):>8}  "
          f"{len(findings)} finding(s)" if findings else f"{'total':<{width}}  "
          f"{sum(counts.values()):>8}  no crash, no failed check")


# ---------------------------------------------------------------------------------------------
# Worker


class State:
    """The entry and the input being tried, written down before each call so that the driver can
    name the input that ended the process."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_WRONLY | os.O_CREAT, 0o600)

    def write(self, entry, terms):
        data = f"{entry}\n{terms!r}".encode("utf-8", "backslashreplace")
        os.pwrite(self.fd, data, 0)
        os.ftruncate(self.fd, len(data))


def work(args):
    os.environ.setdefault("HYPOTHESIS_STORAGE_DIRECTORY",
                          os.path.join(tempfile.gettempdir(), "tarnbeck-hypothesis"))
    from hypothesis import HealthCheck, Phase, given, settings
    from hypothesis import seed as hypothesis_seed
    from hypothesis.errors import Unsatisfiable
    from hypothesis.reporting import with_reporter

    sys.path.insert(0, str(HERE))
    from entries import ENTRIES

    deadline = time.monotonic() + args.seconds
    state = State(args.state)
    names = args.only or list(ENTRIES)
    counts = {name: 0 for name in names}
    failed = []
    run_settings = settings(max_examples=CHUNK, database=None, deadline=None,
                            derandomize=False, suppress_health_check=list(HealthCheck),
                            phases=[Phase.generate, Phase.shrink], report_multiple_bugs=False)

    def runner(name):
        strategy, check = ENTRIES[name]

        def run(terms):
            counts[name] += 1
            state.write(name, terms)
            check(terms)

        return given(strategy)(run)

    round_number = 0
    while time.monotonic() < deadline:
        active = [name for name in names if name not in failed]
        if not active:
            break
        for name in active:
            if time.monotonic() >= deadline:
                break
            test = hypothesis_seed(args.seed * 7919 + round_number)(run_settings(runner(name)))
            reported = []
            try:
                with with_reporter(reported.append):
                    test()
            except Unsatisfiable:
                pass  # every input drawn this round was set aside; the next round draws anew
            except Exception as error:  # a failed check, shrunk to its simplest input
                failed.append(name)
                # Where the check failed, then what failed and on which input (hypothesis puts
                # the shrunk input in the exception's notes).
                print(f"=== {name}", *traceback.format_tb(error.__traceback__)[-2:], sep="\n")
                print(*traceback.format_exception_only(error), sep="", flush=True)
            Path(args.counts).write_text(json.dumps(counts))
        round_number += 1
    Path(args.counts).write_text(json.dumps(counts))
    for name in failed:
        print(f"FAILED {name}", flush=True)
    return FOUND_FAILURE if failed else 0


if __name__ == "__main__":
    main()
