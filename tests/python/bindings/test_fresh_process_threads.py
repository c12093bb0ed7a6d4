"""Threads making the first calls of a fresh process: whatever the module sets up once (NumPy's C
interface, its own dtypes) must be ready before two threads can race for it, or one of them
waits for the set-up while holding the interpreter lock that the set-up needs. Such a race only
exists on first use, so each run is a new interpreter; a hang fails the run at its timeout
instead of stalling the suite."""

import os
import subprocess
import sys
import textwrap
from concurrent.futures import FIRST_COMPLETED, ThreadPoolExecutor, wait
from pathlib import Path

import pytest

TESTS = Path(__file__).resolve().parents[1]
RUNS = 20  # per scenario: the scenarios together start 60 interpreters
AT_ONCE = 4
# A healthy run takes about a second; the margin is for a machine busy with other work, and
# larger under the sanitizers, whose runtimes slow every start of NumPy and the module several
# times over. A hang still fails: only the first few runs are waited for.
SANITIZED = "libasan" in os.environ.get("LD_PRELOAD", "")
TIMEOUT = 180 if SANITIZED else 30

# Half a book of bonds on each of two threads, as the README's thread-pool example does.
YIELDS_IN_TWO_THREADS = """
    import datetime as dt
    from concurrent.futures import FIRST_COMPLETED, ThreadPoolExecutor, wait
    {numpy}
    from tarnbeck import core, date, rates
    D = dt.date
    ctx = core.EvaluationContext(D(2026, 12, 15), core.CalibrationConfig(10000, 1e-6))
    ctx.set_calendars({{"US": date.HolidayCalendar()}})
    bonds = [rates.Bond("UST", "USD", D(2026, 11, 15), D(2026, 11, 15), D(2027 + k % 30, 11, 15),
                        date.BDC.FOLLOWING, date.DCM.ACT_ACT, "US", 0.99, 0.04,
                        rates.QuoteType.CLEAN_PRICE, 100.0, date.Tenor("1D"), date.Tenor("6M"),
                        rates.YieldCalcType.STREET) for k in range(200)]
    with ThreadPoolExecutor(2) as pool:
        halves = list(pool.map(lambda part: rates.yields(part, ctx), [bonds[::2], bonds[1::2]]))
    assert all(len(half) == 100 for half in halves)
"""

# Two threads asking one unfitted curve for zero rates over a list of dates, at once.
FIRST_ZERO_RATES_IN_TWO_THREADS = """
    import datetime as dt
    import threading
    from builders import CURVE_CAL, CURVE_DATE, exact_market, make_ctx, nss_curve
    from tarnbeck import rates
    truth = rates.NielsonSiegelSvenssonModel(0.035, -0.015, 0.02, 0.01, 1.2, 7.0)
    curve = nss_curve(exact_market(truth))
    ctx = make_ctx(CURVE_DATE, CURVE_CAL)
    days = [CURVE_DATE + dt.timedelta(days=30 * k) for k in range(1, 100)]
    start = threading.Barrier(2)
    answers = []
    def first_call():
        start.wait()
        answers.append(curve.zero_rates(ctx, days).tolist())
    threads = [threading.Thread(target=first_call) for _ in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert len(answers) == 2 and answers[0] == answers[1]
"""

SCENARIOS = {
    "yields-without-numpy-imported": YIELDS_IN_TWO_THREADS.format(numpy=""),
    "yields-after-numpy-import": YIELDS_IN_TWO_THREADS.format(numpy="import numpy as np"),
    "first-zero-rates": FIRST_ZERO_RATES_IN_TWO_THREADS,
}


def run_fresh(script):
    """The script in a new interpreter that finds the module as this one does; its failure
    text, or None."""
    paths = [str(TESTS), os.environ.get("PYTHONPATH", "")]
    env = {**os.environ, "PYTHONPATH": os.pathsep.join(path for path in paths if path)}
    try:
        done = subprocess.run([sys.executable, "-c", textwrap.dedent(script)], env=env,
                              capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"hung: no exit within {TIMEOUT} s"
    return None if done.returncode == 0 else f"exit {done.returncode}: {done.stderr[-2000:]}"


@pytest.mark.parametrize("script", SCENARIOS.values(), ids=SCENARIOS.keys())
def test_first_calls_from_two_threads_never_hang(script):
    # A few at a time; the first failure cancels the runs not yet started.
    with ThreadPoolExecutor(AT_ONCE) as pool:
        pending = {pool.submit(run_fresh, script) for _ in range(RUNS)}
        while pending:
            done, pending = wait(pending, return_when=FIRST_COMPLETED)
            failures = [run.result() for run in done if run.result()]
            if failures:
                for run in pending:
                    run.cancel()
                pytest.fail(f"a fresh run failed: {failures[0]}")
