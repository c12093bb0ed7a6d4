"""The Dask example: one fit a day over a small generated panel, on a two-worker local cluster,
gives the same file as the same runs of days fitted in one process, seeds each day with the day
before's fit, and recovers the true curves."""

import csv
import datetime
import gzip
import importlib.util
import math
import os
import subprocess
import sys
from pathlib import Path

import pytest

from tarnbeck import date as tdate
from tarnbeck import rates

from builders import optional

# The example runs on a local Dask cluster and draws its curves: without either package the
# module is skipped, saying which one is missing.
optional("dask.distributed")
optional("matplotlib")

ROOT = Path(__file__).resolve().parents[3]
EXAMPLE = ROOT / "examples" / "panel_fit.py"
GENERATOR = ROOT / "examples" / "data" / "make_panel.py"
SHIPPED = ROOT / "examples" / "data" / "panel_quotes.csv.gz"
DAYS = 24
PARAMETERS = ("beta0", "beta1", "beta2", "beta3", "tau1", "tau2")


def run(script, *args):
    env = {**os.environ, "MPLBACKEND": "Agg"}
    completed = subprocess.run([sys.executable, str(script), *map(str, args)], env=env,
                               capture_output=True, text=True, timeout=600)
    assert completed.returncode == 0, completed.stderr
    return completed.stdout


@pytest.fixture(scope="module")
def panel(tmp_path_factory):
    folder = tmp_path_factory.mktemp("panel")
    run(GENERATOR, "--days", DAYS, "--output", folder)
    return folder


def read_rows(path):
    with path.open(newline="") as handle:
        return list(csv.DictReader(handle))


def test_the_shipped_panel_is_what_the_generator_writes(panel):
    with gzip.open(panel / "panel_quotes.csv.gz", "rt") as handle:
        generated = handle.readlines()
    assert len(generated) == 1 + 10 * DAYS  # the header, then ten quotes a business day
    with gzip.open(SHIPPED, "rt") as handle:
        assert [next(handle) for _ in generated] == generated


@pytest.fixture(scope="module")
def fitted(panel, tmp_path_factory):
    """The example's output on two local workers, a few days a task, and in one process."""
    distributed = tmp_path_factory.mktemp("distributed")
    serial = tmp_path_factory.mktemp("serial")
    data = panel / "panel_quotes.csv.gz"
    printed = run(EXAMPLE, "--data", data, "--output", distributed, "--workers", 2,
                  "--chunk-days", 5)
    run(EXAMPLE, "--data", data, "--output", serial, "--serial", "--chunk-days", 5)
    return distributed, serial, printed


def test_two_workers_write_what_one_process_writes(fitted):
    distributed, serial, printed = fitted
    assert f"{DAYS} days fitted on 2 local workers" in printed
    assert "beta0 moves from one day to the next by at most " in printed
    assert (distributed / "panel_fit.csv").read_bytes() == (serial / "panel_fit.csv").read_bytes()
    assert (distributed / "panel_zero_rates.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def unreadable_panel(panel, folder):
    return folder / "missing.csv.gz", "FileNotFoundError"


def panel_with_a_bad_date(panel, folder):
    """The panel with one maturity date that no worker can read."""
    with gzip.open(panel / "panel_quotes.csv.gz", "rt") as handle:
        text = handle.read()
    path = folder / "bad_date.csv.gz"
    with gzip.open(path, "wt") as handle:
        handle.write(text.replace("2015-04-02", "2015-04-32", 1))
    return path, "ValueError: day is out of range for month"


@pytest.mark.parametrize("make_data", [unreadable_panel, panel_with_a_bad_date],
                         ids=["panel read while the cluster starts", "task failing on a worker"])
def test_a_failure_ends_the_run_with_its_error(panel, tmp_path, make_data):
    """The cluster starts and stops in a thread of its own beside the main work: a failure still
    ends the run, with the failure's own error, and leaves no output behind."""
    data, error = make_data(panel, tmp_path)
    completed = subprocess.run([sys.executable, str(EXAMPLE), "--data", str(data), "--output",
                                str(tmp_path), "--workers", "2", "--chunk-days", "5"],
                               env={**os.environ, "MPLBACKEND": "Agg"}, capture_output=True,
                               text=True, timeout=120)
    assert completed.returncode == 1
    assert completed.stderr.splitlines()[-1].startswith(error)
    assert not (tmp_path / "panel_fit.csv").exists()


def test_every_day_recovers_its_true_curve(panel, fitted):
    distributed, _, _ = fitted
    with gzip.open(panel / "panel_truth.csv.gz", "rt", newline="") as handle:
        truth = {row["date"]: row for row in csv.DictReader(handle)}
    rows = read_rows(distributed / "panel_fit.csv")
    assert [row["date"] for row in rows] == sorted(truth)
    for row in rows:
        assert row["error"] == ""
        assert float(row["rms_error_bp"]) < 1.0  # the quotes carry 0.2 bp of noise
        true_curve = rates.NielsonSiegelSvenssonModel(
            *(float(truth[row["date"]][name]) for name in PARAMETERS))
        day = datetime.date.fromisoformat(row["date"])
        fitted_curve = rates.NielsonSiegelSvenssonModel(*(float(row[name]) for name in PARAMETERS))
        for years in (2, 10, 30):
            t = tdate.year_frac(day, day.replace(year=day.year + years), tdate.DCM.ACT_365F)
            fitted_rate = float(row[f"zero_{years}y_pct"]) / 100
            assert fitted_rate == pytest.approx(true_curve._spot_rate(t), abs=1e-4)  # 1 bp
            # The parameters written are those of the fitted curve.
            assert fitted_curve._spot_rate(t) == pytest.approx(fitted_rate, rel=1e-8)


@pytest.fixture(scope="module")
def example():
    source = importlib.util.spec_from_file_location("panel_fit_example", EXAMPLE)
    module = importlib.util.module_from_spec(source)
    source.loader.exec_module(module)
    return module


def test_each_day_of_a_run_starts_from_the_day_before(panel, example):
    days = example.read_panel(panel / "panel_quotes.csv.gz", 3)
    first, second, third = example.fit_days(days)
    assert first == example.fit_day(*days[0])  # without a seed
    for yesterday, today, (day, rows) in ((first, second, days[1]), (second, third, days[2])):
        seed = tuple(yesterday[name] for name in PARAMETERS)
        assert today == example.fit_day(day, rows, seed)


def test_the_first_day_searches_and_a_failed_refit_searches_again(panel, example):
    (day, rows), = example.read_panel(panel / "panel_quotes.csv.gz", 1)
    assert example.fit_day(day, rows) == example.fit_day_by(day, rows, example.SEED,
                                                            example.GLOBAL_FIT)
    # A local refit from a seed that is not a number fails (its betas cannot be refitted at a
    # decay time that is not one); the search skips such a seed.
    seed = (0.04, 0.0, 0.0, 0.0, math.nan, 5.0)
    assert example.fit_day_by(day, rows, seed, example.LOCAL_FIT)["error"]
    searched = example.fit_day(day, rows, seed)
    assert searched["error"] == "" and float(searched["rms_error_bp"]) < 1.0


# 2020-04-01's fitted parameters on the shipped panel, and the next day's quotes.
APRIL_FIRST = (0.04925887084, -0.04286788878, -0.005356088426, 0.03296480379, 2.934454023,
               10.32605281)


@pytest.fixture(scope="module")
def april_second(example):
    days = dict(example.read_panel(SHIPPED))
    return "2020-04-02", days["2020-04-02"]


def test_a_refit_stays_in_the_valley_of_the_day_before(example, april_second):
    # From the day before's parameters as they are, the local fit's first steps carry the decay
    # times into another valley and it ends on a minimum that prices worse, beta0 48 bp away;
    # with the betas first refitted at the day before's decay times it stays near the true
    # curve's (beta0 4.763 %, decay times 2.6 and 11.2 years).
    day, rows = april_second
    plain = example.fit_day_by(day, rows, APRIL_FIRST, example.LOCAL_FIT)
    refit = example.fit_day(day, rows, APRIL_FIRST)
    assert abs(plain["beta0"] - APRIL_FIRST[0]) > 40e-4
    assert abs(refit["beta0"] - APRIL_FIRST[0]) < 15e-4  # the true curve's largest daily move
    assert refit["rms_error_bp"] < plain["rms_error_bp"]
    assert refit["tau1"] == pytest.approx(2.6, abs=0.1)


@pytest.mark.parametrize("seed", [
    pytest.param((0.03, 0.0, 0.0, 0.0, 20.0, 0.5), id="decay-times-swapped"),
    pytest.param((0.0072, 0.0268, 0.0922, -0.0467, 21.5595, 0.8274), id="swapped-humps"),
])
def test_a_refit_in_a_poor_valley_searches_again(example, april_second, seed):
    # From parameters in another valley the local refit stays in it, pricing the quotes five
    # times worse than their noise; the day's fit searches and comes back near the true curve.
    day, rows = april_second
    local = example.fit_day_by(day, rows, example.betas_refitted(day, rows, seed),
                               example.LOCAL_FIT)
    fitted = example.fit_day(day, rows, seed)
    assert local["rms_error_bp"] > 1.0
    assert fitted["rms_error_bp"] < 0.3
    assert fitted["beta0"] == pytest.approx(0.04763, abs=5e-4)
    assert (fitted["tau1"], fitted["tau2"]) == pytest.approx((2.6, 11.0), abs=0.2)


@pytest.mark.parametrize("taus, refitted", [
    pytest.param((2.934454023, 10.32605281), True, id="decay-times-kept"),
    pytest.param((2.934454023, 150.0), False, id="decay-time-past-100-years"),
    pytest.param((0.01, 10.32605281), False, id="decay-time-under-0.05-years"),
])
def test_betas_refitted_at_the_seeds_decay_times(example, april_second, taus, refitted):
    day, rows = april_second
    seed = (*APRIL_FIRST[:4], *taus)
    start = example.betas_refitted(day, rows, seed)
    assert start[4:] == seed[4:]
    assert (start[:4] != seed[:4]) == refitted


def test_day_to_day_moves_of_beta0(example):
    rows = [{"beta0": beta0, "error": error} for beta0, error in
            [(0.03, ""), (0.0301, ""), (None, "failed"), (0.0298, ""), (0.0302, "")]]
    largest, median = example.beta0_moves(rows)
    assert (largest, median) == pytest.approx((4.0, 2.5))  # bp, of 1 and 4 bp


def test_seeded_parameters_move_about_as_little_as_the_true_ones(panel, example):
    days = example.read_panel(panel / "panel_quotes.csv.gz")
    with gzip.open(panel / "panel_truth.csv.gz", "rt", newline="") as handle:
        true_beta0 = [float(row["beta0"]) for row in csv.DictReader(handle)]
    largest_true = max(abs(today - yesterday) for yesterday, today in
                       zip(true_beta0, true_beta0[1:])) * 1e4
    seeded, _ = example.beta0_moves(example.fit_days(days))
    # Each day searched afresh lands, on some days, on quite different parameters that price
    # the quotes about as well.
    alone, _ = example.beta0_moves([example.fit_day(day, rows) for day, rows in days])
    assert seeded <= 3 * largest_true < alone
