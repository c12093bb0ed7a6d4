"""Fit a Nelson-Siegel-Svensson curve for every day of a panel of daily quotes, on Dask.

Reads examples/data/panel_quotes.csv.gz (made by examples/data/make_panel.py: a few thousand
business days of three bills and seven notes and bonds each), fits one NSSBondCurve per day on
a dask.distributed cluster, and writes

* examples/output/panel_fit.csv: per day, the fitted parameters, the 2-, 10- and 30-year zero
  rates (continuously compounded, in per cent), the root mean square pricing error in basis
  points of face value, and the error of a fit that failed (its other fields left empty);
* examples/output/panel_zero_rates.png: the 2-, 10- and 30-year zero rates through time.

Tasks carry plain quote rows and return plain numbers, so nothing of the library crosses
between processes. The days are cut into a few runs of consecutive days (--chunk-days), one
task each, so that the scheduler's cost per task stays small beside the fits. Within a run,
each day's fit starts from the day before's fitted parameters, as a desk refits its curve
every morning (the LOCAL method, after the betas alone are fitted at the day before's decay
times); the first day of a run, and a day whose refit fails, search over many starts instead
(the GLOBAL method, on unweighted price errors, from a fixed seed or from the day before's
fit), and a day whose refit prices poorly searches too, keeping the better fit. The results depend on the runs, not on how they are spread over the workers: --serial
fits the same runs one after the other and writes the same file.

By default a LocalCluster of --workers single-threaded worker processes is started (forked
from this process on Linux, so that they start with its modules imported) while this process
reads the panel, and stopped while it writes the outputs; give --scheduler ADDRESS to use a
running cluster instead (its workers need tarnbeck installed). --serial fits in this process
without Dask. Run from the repository root:

    PYTHONPATH=build/dev MPLBACKEND=Agg .venv/bin/python examples/panel_fit.py --workers 2

It prints how far the fitted beta0 moves from one day to the next, the largest and the median
move, beside the time the fits took.

Dask is the optional extra tarnbeck[dask] (pip install 'tarnbeck[dask]').
"""

from __future__ import annotations

import argparse
import csv
import datetime as dt
import gc
import gzip
import math
import pickle
import sys
import time
from collections.abc import Callable, Iterable, Sequence
from concurrent.futures import ThreadPoolExecutor
from itertools import groupby
from pathlib import Path

import numpy as np

from tarnbeck import core, rates
from tarnbeck import date as tdate

HERE = Path(__file__).resolve().parent
DATA_FILE = HERE / "data" / "panel_quotes.csv.gz"
OUTPUT_DIR = HERE / "output"

# The conventions make_panel.py prices the quotes with.
CALENDAR = "WEEKENDS"
DCM = tdate.DCM.ACT_365F
DISCOUNTING = rates.DiscountingType.CONTINUOUS
SEED = (0.04, 0.0, 0.0, 0.0, 2.0, 10.0)
MAX_EVALUATIONS = 10_000
# A day with yesterday's fit to start from refits locally from it: Nelson-Siegel-Svensson
# parameters are poorly identified, and a search over many starts lands, on days whose noise
# favours it, on quite different parameters that price the quotes about as well, where a local
# refit stays near yesterday's. A day without one (the first of a run, or after a failure)
# searches globally, on the local fit's own objective (price errors, unweighted), so that the
# local refits that follow start from a minimum of what they minimise.
LOCAL_FIT = core.CalibrationConfig(MAX_EVALUATIONS, 1e-6)
GLOBAL_FIT = core.CalibrationConfig(MAX_EVALUATIONS, 1e-6, method=core.CalibrationMethod.GLOBAL,
                                    weights="none")
# Before the local refit, the betas alone are fitted to today's quotes at yesterday's decay
# times (the GLOBAL method with the decay times held, on the same unweighted price errors).
# Started from yesterday's parameters as they are, the local fit's first steps answer the
# day's whole move at once; its objective (fourth powers of the price errors) heeds the largest
# errors almost alone, and on some days those steps carry the decay times into another valley
# of nearly equal fits, where the fit then crawls for over a thousand evaluations to a minimum
# that prices worse, beta0 a third of a per cent away. Started from yesterday's decay times
# with today's betas, it has only the day's small residue left to fit and stays in yesterday's
# valley.
TAU_BOUNDS = (0.05, 100.0)  # the decay times a fit of the betas accepts, in years
# A local refit only follows the valley it starts in. A run whose first search lands in a poor
# one (the decay times swapped, say: the slope's decay beyond ten years and a hump's under one),
# or a day that carries the refit into one, would keep it for the rest of the run, its
# pricing errors growing to several times the quotes' noise (0.2 bp of face) and its zero
# rates several bp off. A refit that prices worse than 1.5 times that noise therefore searches
# again (from its own parameters), and takes the search's fit only when that prices at least
# twice as well: a few per cent better is the day's noise choosing between valleys, and
# switching on it would make the parameters jump.
SEARCH_ABOVE_RMS_BP = 0.3
SEARCH_BETTER_BY = 2.0
ZERO_RATE_YEARS = (2, 10, 30)
PARAMETER_NAMES = ("beta0", "beta1", "beta2", "beta3", "tau1", "tau2")
# Days a task fits: a few long runs, so that the scheduler's cost per task stays small beside
# the fits and each run's seeding goes unbroken for a long stretch.
CHUNK_DAYS = 625
RESULT_FIELDS = ("date", *PARAMETER_NAMES, *(f"zero_{y}y_pct" for y in ZERO_RATE_YEARS),
                 "rms_error_bp", "error")

# One quote row: (kind, issue date, maturity date, coupon in per cent, quote type, quote).
QuoteRow = tuple[str, str, str, str, str, float]


def read_panel(path: Path, days: int | None = None) -> list[tuple[str, list[QuoteRow]]]:
    """(date, quote rows) for each day of the file, in date order; the first `days` only."""
    with gzip.open(path, "rt", newline="") as handle:
        rows = csv.DictReader(handle)
        panel = []
        for day, day_rows in groupby(rows, key=lambda row: row["date"]):
            if days is not None and len(panel) == days:
                break
            panel.append((day, [(row["kind"], row["issue_date"], row["maturity_date"],
                                 row["coupon_pct"], row["quote_type"], float(row["quote"]))
                                for row in day_rows]))
    return panel


Instrument = rates.Bill | rates.Bond


def instrument(row: QuoteRow) -> Instrument:
    kind, issue, maturity, coupon_pct, quote_type, quote = row
    issue_date, maturity_date = dt.date.fromisoformat(issue), dt.date.fromisoformat(maturity)
    quote_kind = rates.QuoteType.__members__[quote_type]
    if kind == "bill":
        return rates.Bill("GOV", "USD", issue_date, maturity_date, tdate.BDC.FOLLOWING, DCM,
                          CALENDAR, quote, quote_kind, 1.0, tdate.Tenor("0D"))
    return rates.Bond("GOV", "USD", issue_date, issue_date, maturity_date, tdate.BDC.FOLLOWING,
                      DCM, CALENDAR, quote, float(coupon_pct) / 100.0, quote_kind, 1.0,
                      tdate.Tenor("0D"), tdate.Tenor("6M"), rates.YieldCalcType.STREET)


def fit_day(day: str, rows: Sequence[QuoteRow],
            seed: Sequence[float] | None = None) -> dict[str, object]:
    """One day's fit, as a row of the result file: from `seed` (the day before's fit, its betas
    first refitted at its decay times) by the LOCAL method, or, without a seed or where that fit
    fails, by the GLOBAL one; a LOCAL fit that prices poorly gives way to a GLOBAL one that
    prices far better."""
    # The day's fits share its instruments, built and valued once.
    instruments = [instrument(row) for row in rows]
    if seed is None:
        return fit_day_by(day, rows, SEED, GLOBAL_FIT, instruments=instruments)
    start = betas_refitted(day, rows, seed, instruments=instruments)
    row = fit_day_by(day, rows, start, LOCAL_FIT, instruments=instruments)
    if row["error"]:
        return fit_day_by(day, rows, seed, GLOBAL_FIT, instruments=instruments)
    if row["rms_error_bp"] <= SEARCH_ABOVE_RMS_BP:
        return row
    searched = fit_day_by(day, rows, tuple(row[name] for name in PARAMETER_NAMES), GLOBAL_FIT,
                          instruments=instruments)
    if searched["error"] or searched["rms_error_bp"] * SEARCH_BETTER_BY > row["rms_error_bp"]:
        return row
    return searched


def betas_refitted(day: str, rows: Sequence[QuoteRow], seed: Sequence[float], *,
                   instruments: Sequence[Instrument] | None = None) -> tuple[float, ...]:
    """`seed` with its betas fitted to the day's quotes and its decay times kept; `seed` itself
    where those times are outside what such a fit accepts or the fit fails. `instruments`: the
    rows' instruments, when already built."""
    taus = (seed[4], seed[5])
    if not all(TAU_BOUNDS[0] <= tau <= TAU_BOUNDS[1] for tau in taus):
        return tuple(seed)
    config = core.CalibrationConfig(MAX_EVALUATIONS, 1e-6, method=core.CalibrationMethod.GLOBAL,
                                    weights="none", fixed_taus=taus)
    ctx, _, curve = day_curve(day, rows, seed, config, instruments)
    try:
        model = curve.fit_report(ctx).model
    except RuntimeError:
        return tuple(seed)
    return tuple(getattr(model, name) for name in PARAMETER_NAMES)


def day_curve(day: str, rows: Sequence[QuoteRow], seed: Sequence[float],
              config: core.CalibrationConfig, instruments: Sequence[Instrument] | None = None):
    """The day's context, its instruments (those given, or built from the rows) and their curve
    from `seed`, not yet fitted."""
    market_date = dt.date.fromisoformat(day)
    ctx = core.EvaluationContext(market_date, config)
    ctx.set_calendars({CALENDAR: tdate.HolidayCalendar()})
    if instruments is None:
        instruments = [instrument(row) for row in rows]
    curve = rates.NSSBondCurve("GOV", market_date, rates.NielsonSiegelSvenssonModel(*seed), DCM,
                               instruments, DISCOUNTING)
    return ctx, instruments, curve


def fit_day_by(day: str, rows: Sequence[QuoteRow], seed: Sequence[float],
               config: core.CalibrationConfig, *,
               instruments: Sequence[Instrument] | None = None) -> dict[str, object]:
    ctx, instruments, curve = day_curve(day, rows, seed, config, instruments)
    market_date = dt.date.fromisoformat(day)
    result: dict[str, object] = {"date": day}
    # 29 February has no anniversary in most years: its horizons end on 28 February.
    anniversary = market_date.replace(day=28) if (market_date.month, market_date.day) == (2, 29) \
        else market_date
    horizons = [anniversary.replace(year=market_date.year + years) for years in ZERO_RATE_YEARS]
    try:
        zero_rates = curve.zero_rates(ctx, horizons)
    except RuntimeError as error:
        return {**result, "error": str(error)}
    model_prices = []
    for item in instruments:
        paid, _, amounts = zip(*item.flows(ctx))
        model_prices.append(float(curve.discount_factors(ctx, paid) @ np.array(amounts)))
    market_prices = [item.price(ctx) if isinstance(item, rates.Bill) else item.dirty_price(ctx)
                     for item in instruments]
    squares = [(model - market) ** 2 for model, market in zip(model_prices, market_prices)]
    result.update({name: getattr(curve.model, name) for name in PARAMETER_NAMES})
    result.update({f"zero_{y}y_pct": rate * 100 for y, rate in zip(ZERO_RATE_YEARS, zero_rates)})
    result["rms_error_bp"] = math.sqrt(sum(squares) / len(squares)) * 1e4
    result["error"] = ""
    return result


def fit_days(days: Sequence[tuple[str, list[QuoteRow]]]) -> list[dict[str, object]]:
    """One task: the fits of a run of consecutive days, in date order, each from the day
    before's fitted parameters (the first, and any after a failed fit, by a search)."""
    results = []
    seed = None
    for day, rows in days:
        results.append(fit_day(day, rows, seed))
        failed = bool(results[-1]["error"])
        seed = None if failed else tuple(results[-1][name] for name in PARAMETER_NAMES)
    return results


def fit_run(run: bytes) -> bytes:
    """One task: fit_days on a pickled run, its result rows pickled. Dask moves one bytes object
    several times faster than the tens of thousands of small objects in a run's rows."""
    return pickle.dumps(fit_days(pickle.loads(run)))


def fit_serially(panel, chunk_days: int) -> list[dict[str, object]]:
    """The fits of the same runs as on a cluster, one run after the other in this process."""
    return [row for chunk in chunks(panel, chunk_days) for row in fit_days(chunk)]


def chunks(panel: Sequence, size: int) -> list[Sequence]:
    return [panel[start:start + size] for start in range(0, len(panel), size)]


def start_dask(workers: int, scheduler: str | None):
    """A client of the running scheduler at `scheduler` or, without one, of a new LocalCluster
    of `workers` single-threaded worker processes, once its workers are up; and the local
    cluster (None for a running one)."""
    import dask
    from dask.distributed import Client, LocalCluster

    if scheduler:
        client = Client(scheduler)
        client.wait_for_workers(1)
        return client, None
    # Workers forked from this process start with tarnbeck, NumPy and Dask already imported,
    # where spawned ones (Dask's default) import them all again, each on its own: on a machine
    # of two cores that took longer than the fits save. Forking is safe on Linux alone (on macOS
    # system libraries refuse it), so other systems keep the default.
    method = "fork" if sys.platform.startswith("linux") else \
        dask.config.get("distributed.worker.multiprocessing-method")
    if method == "fork":
        # As Python's documentation advises before a fork without exec: the objects made so far
        # (the modules, mostly) leave the collector's care, so that the workers' collections do
        # not write to the pages they share with this process, and neither this process's
        # collections nor its teardown at exit go through them again.
        gc.freeze()
    with dask.config.set({"distributed.worker.multiprocessing-method": method}):
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
    try:
        client = Client(cluster)
        client.wait_for_workers(workers)
    except BaseException:
        cluster.close()
        raise
    return client, cluster


def stop_dask(client, cluster) -> None:
    client.close()
    if cluster is not None:
        cluster.close()


def pickled_runs(panel, chunk_days: int) -> list[bytes]:
    """The runs of `chunk_days` consecutive days that fit_run fits, one task each."""
    return [pickle.dumps(run) for run in chunks(panel, chunk_days)]


def fit_on_client(client, runs: Sequence[bytes],
                  meanwhile: Callable[[], object] = lambda: None) -> list[dict[str, object]]:
    """The fits of the pickled runs on the client's workers, in day order; `meanwhile` runs in
    this thread while the workers fit."""
    futures = client.map(fit_run, runs, pure=False)
    meanwhile()
    return [row for rows in client.gather(futures) for row in pickle.loads(rows)]


def fit_on_dask(panel, chunk_days: int, workers: int, scheduler: str | None):
    """The fits, in day order, and the seconds they took once the cluster was up and warm."""
    client, cluster = start_dask(workers, scheduler)
    try:
        # Each worker fits one day first: its first calls are not the fits' cost.
        client.run(fit_days, panel[:1])
        start = time.perf_counter()
        results = fit_on_client(client, pickled_runs(panel, chunk_days))
        return results, time.perf_counter() - start
    finally:
        stop_dask(client, cluster)


class BackgroundDask:
    """start_dask and stop_dask in a thread of their own, so that a local cluster's workers start
    while this thread reads the panel and stop while it writes the outputs. Leaving the block
    waits for the stop."""

    def __init__(self, workers: int, scheduler: str | None) -> None:
        self._thread = ThreadPoolExecutor(1, thread_name_prefix="dask-start-stop")
        self._started = self._thread.submit(start_dask, workers, scheduler)
        self._stopped = None

    def __enter__(self) -> BackgroundDask:
        return self

    def client(self):
        """The client, once its workers are up."""
        return self._started.result()[0]

    def stop(self) -> None:
        if self._stopped is None:
            self._stopped = self._thread.submit(lambda: stop_dask(*self._started.result()))

    def __exit__(self, kind, error, traceback) -> None:
        self.stop()
        self._thread.shutdown()
        if error is None:
            self._stopped.result()


def beta0_moves(results: Sequence[dict[str, object]]) -> tuple[float, float]:
    """The largest and the median change of the fitted beta0 from one day to the next, in bp,
    over pairs of consecutive days that both fitted."""
    moves = sorted(abs(float(today["beta0"]) - float(yesterday["beta0"])) * 1e4
                   for yesterday, today in zip(results, results[1:])
                   if not yesterday["error"] and not today["error"])
    if not moves:
        return math.nan, math.nan
    return moves[-1], float(np.median(moves))


def write_results(results: Iterable[dict[str, object]], path: Path) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    with path.open("w", newline="") as handle:
        writer = csv.DictWriter(handle, RESULT_FIELDS, restval="")
        writer.writeheader()
        for row in results:
            writer.writerow({key: f"{value:.10g}" if isinstance(value, float) else value
                             for key, value in row.items()})


def pyplot():
    import matplotlib.pyplot

    return matplotlib.pyplot


def draw_chart(results: Sequence[dict[str, object]], path: Path) -> None:
    plt = pyplot()
    fitted = [row for row in results if not row["error"]]
    days = [dt.date.fromisoformat(str(row["date"])) for row in fitted]
    figure, axes = plt.subplots(figsize=(10, 5))
    for years in ZERO_RATE_YEARS:
        axes.plot(days, [row[f"zero_{years}y_pct"] for row in fitted], linewidth=1,
                  label=f"{years}-year")
    axes.set_ylabel("zero rate, % (continuous)")
    axes.set_title(f"Fitted Nelson-Siegel-Svensson zero rates, {len(fitted)} days")
    axes.legend()
    axes.grid(alpha=0.3)
    figure.autofmt_xdate()
    figure.tight_layout()
    figure.savefig(path, dpi=110)
    plt.close(figure)


def report(results: Sequence[dict[str, object]], seconds: float, where: str,
           output: Path) -> None:
    """Prints how long the fits took and how far beta0 moved, and writes the outputs."""
    failed = [row for row in results if row["error"]]
    print(f"{len(results)} days fitted {where} in {seconds:.1f} s "
          f"({seconds / len(results) * 1e3:.2f} ms a day); {len(failed)} fits failed")
    largest, median = beta0_moves(results)
    print(f"beta0 moves from one day to the next by at most {largest:.1f} bp "
          f"(median {median:.1f} bp)")
    write_results(results, output / "panel_fit.csv")
    draw_chart(results, output / "panel_zero_rates.png")
    print(f"wrote {output / 'panel_fit.csv'} and {output / 'panel_zero_rates.png'}")


def main(argv: list[str] | None = None) -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", type=Path, default=DATA_FILE)
    parser.add_argument("--output", type=Path, default=OUTPUT_DIR)
    parser.add_argument("--days", type=int, default=None, help="fit the first DAYS days only")
    parser.add_argument("--workers", type=int, default=2, help="local worker processes")
    parser.add_argument("--scheduler", default=None, help="address of a running scheduler")
    parser.add_argument("--chunk-days", type=int, default=CHUNK_DAYS,
                        help="consecutive days fitted per task, each seeded by the day before")
    parser.add_argument("--serial", action="store_true", help="fit here, without Dask")
    args = parser.parse_args(argv)

    if args.serial:
        panel = read_panel(args.data, args.days)
        start = time.perf_counter()
        results = fit_serially(panel, args.chunk_days)
        seconds = time.perf_counter() - start
        report(results, seconds, "in this process", args.output)
        return
    with BackgroundDask(args.workers, args.scheduler) as background:
        panel = read_panel(args.data, args.days)
        runs = pickled_runs(panel, args.chunk_days)
        try:
            client = background.client()
            start = time.perf_counter()
            # This process would only wait while the workers fit: it loads the chart's library.
            results = fit_on_client(client, runs, meanwhile=pyplot)
            seconds = time.perf_counter() - start
        finally:
            background.stop()
        where = f"on {args.scheduler}" if args.scheduler else f"on {args.workers} local workers"
        report(results, seconds, where, args.output)


if __name__ == "__main__":
    main()
