"""Generate the panel of daily government quotes that examples/panel_fit.py fits.

Every business day from 2 January 2015 has three bills (3, 6 and 12 months) and seven
on-the-run notes and bonds (2, 3, 5, 7, 10, 20 and 30 years). Bills are issued on the Thursday
before the day; notes and bonds are dated on the last quarterly refunding date (15 February,
May, August or November) on or before the day and pay semiannual coupons, set in eighths of a
per cent near the day's rate for their term, so most carry accrued interest. All count ACT/365F
and settle on the day itself, so that every cash-flow time is a time on the curve's own clock.

The day's quotes are exact prices on a "true" Nelson-Siegel-Svensson curve (continuous
compounding) with a little noise (a normal error of 0.2 bp of face value on each price, rounded
to 1e-6), and the true curve moves from day to day by small random steps of its six
parameters, kept in a plausible range (among others, a short rate of 0.1 % or more). Bills are
quoted by price, notes and bonds by clean price, both as fractions of face. The true
parameters go in a second file, for checking fits.

The random steps are drawn from a fixed seed, so the files come out the same on every run:

    PYTHONPATH=build/dev .venv/bin/python examples/data/make_panel.py

writes examples/data/panel_quotes.csv.gz and examples/data/panel_truth.csv.gz. Options:
--days N (default 2,500), --output DIR, --seed S.
"""

from __future__ import annotations

import argparse
import csv
import datetime as dt
import gzip
import io
import random
from collections.abc import Iterator
from pathlib import Path

from tarnbeck import core, rates
from tarnbeck import date as tdate

HERE = Path(__file__).resolve().parent
FIRST_DAY = dt.date(2015, 1, 2)
CALENDAR = "WEEKENDS"
DCM = tdate.DCM.ACT_365F
DISCOUNTING = rates.DiscountingType.CONTINUOUS
BILL_MONTHS = (3, 6, 12)
BOND_YEARS = (2, 3, 5, 7, 10, 20, 30)
PRICE_NOISE = 2e-5  # 0.2 bp of face value
SHORT_RATE_FLOOR = 0.001
PARAMETER_NAMES = ("beta0", "beta1", "beta2", "beta3", "tau1", "tau2")
QUOTE_FIELDS = ("date", "label", "kind", "issue_date", "maturity_date", "coupon_pct",
                "quote_type", "quote")

# The true curve on the first day, the daily step of each parameter, and the range it stays in.
START = (0.030, -0.025, -0.010, 0.015, 1.5, 9.0)
STEPS = (0.0004, 0.0005, 0.0010, 0.0010, 0.02, 0.08)
RANGES = ((0.005, 0.070), (-0.060, 0.030), (-0.060, 0.060), (-0.060, 0.060), (0.5, 4.0),
          (5.0, 20.0))


def business_days(first: dt.date, count: int) -> Iterator[dt.date]:
    day = first
    while count:
        if day.weekday() < 5:
            yield day
            count -= 1
        day += dt.timedelta(days=1)


def add_months(day: dt.date, months: int) -> dt.date:
    """The same day of the month `months` later (every day used here exists in every month)."""
    month = day.month - 1 + months
    return day.replace(year=day.year + month // 12, month=month % 12 + 1)


def refunding_date(day: dt.date) -> dt.date:
    """The last 15 February, May, August or November on or before `day`."""
    for back in range(0, 4):
        candidate = add_months(day.replace(day=15), -back)
        if candidate.month in (2, 5, 8, 11) and candidate <= day:
            return candidate
    return add_months(day.replace(day=15), -4)


def context(day: dt.date) -> core.EvaluationContext:
    ctx = core.EvaluationContext(day, core.CalibrationConfig(10000, 1e-6))
    ctx.set_calendars({CALENDAR: tdate.HolidayCalendar()})
    return ctx


def bill(issue: dt.date, maturity: dt.date, price: float) -> rates.Bill:
    return rates.Bill("GOV", "USD", issue, maturity, tdate.BDC.FOLLOWING, DCM, CALENDAR, price,
                      rates.QuoteType.PRICE, 1.0, tdate.Tenor("0D"))


def bond(dated: dt.date, maturity: dt.date, coupon: float, clean: float) -> rates.Bond:
    return rates.Bond("GOV", "USD", dated, dated, maturity, tdate.BDC.FOLLOWING, DCM, CALENDAR,
                      clean, coupon, rates.QuoteType.CLEAN_PRICE, 1.0, tdate.Tenor("0D"),
                      tdate.Tenor("6M"), rates.YieldCalcType.STREET)


def exact_dirty(instrument, truth: rates.NielsonSiegelSvenssonModel, ctx) -> float:
    return sum(truth.df(t, DISCOUNTING) * amount for _, t, amount in instrument.flows(ctx))


def day_quotes(day: dt.date, truth: rates.NielsonSiegelSvenssonModel,
               noise: random.Random) -> list[dict[str, str]]:
    ctx = context(day)
    rows = []
    issue = day - dt.timedelta(days=(day.weekday() - 3) % 7)  # the last Thursday
    for months in BILL_MONTHS:
        maturity = issue + dt.timedelta(weeks=months * 52 // 12)
        price = exact_dirty(bill(issue, maturity, 1.0), truth, ctx)
        price += noise.gauss(0.0, PRICE_NOISE)
        rows.append({"label": f"{months}M", "kind": "bill", "issue_date": issue.isoformat(),
                     "maturity_date": maturity.isoformat(), "coupon_pct": "",
                     "quote_type": "PRICE", "quote": f"{price:.6f}"})
    dated = refunding_date(day)
    for years in BOND_YEARS:
        maturity = dated.replace(year=dated.year + years)
        coupon = max(round(truth.spot_rate(years) * 800) / 800, 0.00125)  # in eighths of 1%
        instrument = bond(dated, maturity, coupon, 1.0)
        clean = exact_dirty(instrument, truth, ctx) - instrument.accrued_interest(ctx)
        clean += noise.gauss(0.0, PRICE_NOISE)
        rows.append({"label": f"{years}Y", "kind": "bond", "issue_date": dated.isoformat(),
                     "maturity_date": maturity.isoformat(), "coupon_pct": f"{coupon * 100:.3f}",
                     "quote_type": "CLEAN_PRICE", "quote": f"{clean:.6f}"})
    return rows


def gzip_text(path: Path) -> io.TextIOWrapper:
    """A gzipped text file without a timestamp, so that the same rows give the same bytes."""
    return io.TextIOWrapper(gzip.GzipFile(path, "wb", mtime=0), encoding="utf-8", newline="")


def main(argv: list[str] | None = None) -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--days", type=int, default=2500)
    parser.add_argument("--output", type=Path, default=HERE)
    parser.add_argument("--seed", type=int, default=20150102)
    args = parser.parse_args(argv)

    steps, noise = random.Random(args.seed), random.Random(args.seed + 1)
    parameters = list(START)
    args.output.mkdir(parents=True, exist_ok=True)
    quotes_path = args.output / "panel_quotes.csv.gz"
    truth_path = args.output / "panel_truth.csv.gz"
    with gzip_text(quotes_path) as quotes_file, gzip_text(truth_path) as truth_file:
        quotes = csv.DictWriter(quotes_file, QUOTE_FIELDS)
        truth_rows = csv.writer(truth_file)
        quotes.writeheader()
        truth_rows.writerow(("date",) + PARAMETER_NAMES)
        for day in business_days(FIRST_DAY, args.days):
            truth = rates.NielsonSiegelSvenssonModel(*parameters)
            for row in day_quotes(day, truth, noise):
                quotes.writerow({"date": day.isoformat(), **row})
            truth_rows.writerow([day.isoformat()] + [f"{p:.10g}" for p in parameters])
            for k, (step, (low, high)) in enumerate(zip(STEPS, RANGES)):
                parameters[k] = min(max(parameters[k] + steps.gauss(0.0, step), low), high)
            # The short rate, beta0 + beta1, stays at 0.1% or more.
            parameters[1] = max(parameters[1], SHORT_RATE_FLOOR - parameters[0])
    print(f"wrote {quotes_path} and {truth_path} ({args.days} days)")


if __name__ == "__main__":
    main()
