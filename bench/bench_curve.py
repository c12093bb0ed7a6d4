"""NSS curve calibration: the two tarnbeck methods beside QuantLib's Svensson fits.

Every set of bonds (semiannual, 1 to 30 years, coupons near the curve) is priced without noise
off a known Svensson curve, so a perfect fit recovers that curve; each fit's quality is the
largest gap between its zero rates and the true ones from 3 months to 30 years (continuous
compounding, ACT/365F years from the market date; settlement is same-day so both libraries
measure flows from that date too).

tarnbeck: NSSBondCurve with CalibrationMethod.LOCAL (the default: Levenberg-Marquardt on the
squared pricing errors from the seed) and GLOBAL (duration-weighted errors, a grid of starts,
the best polished); a new curve per repeat over the same bond objects, timed to the end of its
first query.

QuantLib: FittedBondDiscountCurve with SvenssonFitting on BondHelpers over matching
FixedRateBonds, from the same seed (QuantLib takes decay rates, 1/tau): Levenberg-Marquardt,
and its default Simplex.

Tables:
1. the curve shapes of tests/python/data/svensson_curves.csv (near-degenerate ones among them:
   decay times nearly equal, betas large and cancelling), 20 bonds each;
2. fits of 20 to 640 bonds on one curve;
3. two threads fitting two curves at once against one thread fitting both in turn;
4. fit_report on a fitted curve: the first after the fit, and again with the quotes unchanged
   (TARGETS holds the most the second may take).
"""

from __future__ import annotations

import csv
import datetime as dt
import os
import statistics
import threading
import time
from pathlib import Path

import QuantLib as ql

import common
from tarnbeck import core, rates
from tarnbeck import date as tdate

SHAPES_FILE = (Path(__file__).resolve().parent.parent / "tests" / "python" / "data" /
               "svensson_curves.csv")
SIZES = (20, 40, 160, 640)
SEED = (0.04, 0.0, 0.0, 0.0, 2.0, 10.0)  # beta0..beta3, tau1, tau2
STANDARD_TERMS = (2, 3, 5, 7, 10, 20, 30)
CONTINUOUS = rates.DiscountingType.CONTINUOUS
LOCAL = core.CalibrationMethod.LOCAL
GLOBAL = core.CalibrationMethod.GLOBAL
CHECK_DAYS = range(91, 30 * 365 + 1, 7)
RECOVERED_BP = 0.1
REPORT_SIZES = (20, 640)

TARGETS = {count: common.Target(f"curve.fit_report again, {count} instruments, quotes unchanged",
                                most, "µs")
           for count, most in ((20, 5.0), (640, 60.0))}


def months_later(day: dt.date, months: int) -> dt.date:
    month = day.month - 1 + months
    return dt.date(day.year + month // 12, month % 12 + 1, 15)


def bond_terms(count: int, truth: rates.NielsonSiegelSvenssonModel):
    """(dated date, maturity, coupon) for `count` bonds from 3 months to 30 years left, denser
    at the short end; the shortest, with one coupon left, stand in for bills."""
    terms = []
    for i in range(count):
        months_left = round(3 + 357 * (i / (count - 1)) ** 1.3)
        maturity = months_later(common.MARKET_DATE, months_left)
        original_term = next(t for t in STANDARD_TERMS if 12 * t >= months_left)
        dated = months_later(maturity, -12 * original_term)
        # Coupons are set in eighths near the rate of their term.
        coupon = max(round(truth._spot_rate(months_left / 12) * 800) / 800, 0.00125)
        terms.append((dated, maturity, coupon))
    return terms


def priced_bonds(terms, truth, ctx):
    """tarnbeck bonds quoted at their clean price on the true curve, and those prices."""
    bonds, cleans = [], []
    for dated, maturity, coupon in terms:
        bond = common.tarnbeck_bond(dated, maturity, coupon, 0.0, settlement_lag="0D")
        dirty = sum(amount / common.FACE_VALUE * truth._df(time, CONTINUOUS)
                    for _, time, amount in bond._flows(ctx))
        clean = dirty - bond._accrued_interests(ctx)
        bond._set_quote(clean, rates.QuoteType.CLEAN_PRICE)
        bonds.append(bond)
        cleans.append(clean)
    return bonds, cleans


def method_context(method, **options) -> core.EvaluationContext:
    ctx = core.EvaluationContext(common.MARKET_DATE,
                                 core.CalibrationConfig(10000, 1e-6, method=method, **options))
    ctx.set_calendars({common.CALENDAR: tdate.HolidayCalendar()})
    return ctx


def tarnbeck_curve(bonds, ctx) -> rates.NSSBondCurve:
    curve = rates.NSSBondCurve("bench", common.MARKET_DATE, rates.NielsonSiegelSvenssonModel(*SEED),
                               tdate.DCM.ACT_365F, bonds, CONTINUOUS)
    try:
        curve._get_spot_rate(ctx, common.MARKET_DATE + dt.timedelta(days=365))  # fits
    except RuntimeError:
        pass  # a failed fit is timed all the same; its error is measured on its last iterate
    return curve


def quantlib_curve(helpers, method) -> ql.FittedBondDiscountCurve:
    beta0, beta1, beta2, beta3, tau1, tau2 = SEED
    guess = ql.Array([beta0, beta1, beta2, beta3, 1.0 / tau1, 1.0 / tau2])
    curve = ql.FittedBondDiscountCurve(common.ql_date(common.MARKET_DATE), helpers,
                                       ql.Actual365Fixed(), method, 1e-10, 10000, guess)
    curve.discount(1.0)  # fits
    return curve


def max_error_bp(zero_rate, truth) -> float:
    return max(abs(zero_rate(days) - truth._spot_rate(days / 365.0)) for days in CHECK_DAYS) * 1e4


def tarnbeck_error(curve, truth) -> float:
    model = curve.model  # the fit, or the last iterate of a failed one
    return max_error_bp(lambda days: model._spot_rate(days / 365.0), truth)


def quantlib_methods(simplex=True):
    methods = [("QuantLib LM", lambda: ql.SvenssonFitting(ql.Array(), ql.LevenbergMarquardt()))]
    if simplex:  # seconds per fit from 40 bonds on
        methods.append(("QuantLib Simplex", ql.SvenssonFitting))
    return methods


def one_set(truth, count, quantlib=True, simplex=True, repeats=5, methods=(LOCAL, GLOBAL),
            clock=time.perf_counter):
    """{fit name: (seconds per fit, largest zero-rate error in bp)} for `count` bonds, tarnbeck's
    fits by each of `methods`, each fit timed by `clock`."""
    ctx = common.context()
    terms = bond_terms(count, truth)
    bonds, cleans = priced_bonds(terms, truth, ctx)
    results = {}
    for method in methods:
        fit_ctx = method_context(method)
        seconds = common.per_call(lambda: tarnbeck_curve(bonds, fit_ctx), 1, repeats=repeats,
                                  clock=clock)
        results[f"tarnbeck {method.name}"] = (seconds,
                                              tarnbeck_error(tarnbeck_curve(bonds, fit_ctx), truth))
    if quantlib:
        helpers = [ql.BondHelper(ql.QuoteHandle(ql.SimpleQuote(clean * 100.0)),
                                 common.quantlib_bond(dated, maturity, coupon, settlement_days=0))
                   for (dated, maturity, coupon), clean in zip(terms, cleans)]
        for name, make_method in quantlib_methods(simplex):
            ql_repeats = 1 if "Simplex" in name else repeats
            seconds = common.per_call(lambda: quantlib_curve(helpers, make_method()), 1,
                                      repeats=ql_repeats, clock=clock)
            fitted = quantlib_curve(helpers, make_method())
            error = max_error_bp(lambda days: fitted.zeroRate(days / 365.0, ql.Continuous).rate(),
                                 truth)
            results[name] = (seconds, error)
    return results


def read_shapes():
    with SHAPES_FILE.open() as rows:
        return list(csv.DictReader(line for line in rows if not line.startswith("#")))


def truth_of(row) -> rates.NielsonSiegelSvenssonModel:
    return rates.NielsonSiegelSvenssonModel(
        *(float(row[key]) for key in ("beta0", "beta1", "beta2", "beta3", "tau1", "tau2")))


def shapes_table() -> None:
    names = ["tarnbeck LOCAL", "tarnbeck GLOBAL"] + [name for name, _ in quantlib_methods()]
    per_fit = {name: [] for name in names}
    rows = []
    shapes = read_shapes()
    for shape in shapes:
        results = one_set(truth_of(shape), 20, repeats=3)
        for name in names:
            per_fit[name].append(results[name])
        rows.append([shape["name"]] + [f"{results[name][1]:.4f}" for name in names]
                    + [f"{results[name][0] * 1e3:.2f}" for name in names])
    short = ["LOCAL", "GLOBAL", "QL LM", "QL Simplex"]
    common.print_table(
        f"NSS fits of 20 bonds priced exactly off {len(shapes)} curve shapes: largest zero-rate "
        "error 3M-30Y (bp), then milliseconds per fit",
        ["shape"] + [f"{name} bp" for name in short] + [f"{name} ms" for name in short], rows)
    summary = []
    for name in names:
        seconds = [s for s, _ in per_fit[name]]
        errors = [e for _, e in per_fit[name]]
        summary.append([name, f"{statistics.median(seconds) * 1e3:.2f}",
                        f"{max(seconds) * 1e3:.2f}", f"{statistics.median(errors):.4f}",
                        f"{max(errors):.4f}",
                        f"{sum(e < RECOVERED_BP for e in errors)}/{len(errors)}"])
    common.print_table(
        f"Over the {len(shapes)} shapes",
        ["fit", "median ms", "max ms", "median error bp", "max error bp",
         f"within {RECOVERED_BP} bp"], summary)


# The sizes QuantLib's Levenberg-Marquardt fit is timed at, beside tarnbeck's LOCAL fit: the
# same search from the same seed on the same prices.
PAIRED_SIZES = (20, 40, 160)


def fit_pair(count: int, results) -> common.Pair:
    return common.Pair(f"NSS fit by Levenberg-Marquardt, {count} bonds",
                       results["tarnbeck LOCAL"][0], results["QuantLib LM"][0])


def side_by_side(clock=time.perf_counter) -> list[common.Pair]:
    """The LOCAL fits beside QuantLib's, measured afresh."""
    truth = rates.NielsonSiegelSvenssonModel(*common.TRUE_NSS)
    common.set_quantlib_date()
    return [fit_pair(count, one_set(truth, count, simplex=False, repeats=5 if count <= 40 else 2,
                                    methods=(LOCAL,), clock=clock))
            for count in PAIRED_SIZES]


def sizes_table() -> None:
    truth = rates.NielsonSiegelSvenssonModel(*common.TRUE_NSS)
    rows = []
    for count in SIZES:
        results = one_set(truth, count, quantlib=count in PAIRED_SIZES, simplex=count <= 20,
                          repeats=5 if count <= 40 else 2)
        if count in PAIRED_SIZES:
            common.PAIRS.append(fit_pair(count, results))
        local = results["tarnbeck LOCAL"][0]
        for name, (seconds, error) in results.items():
            rows.append([f"{count} bonds" if name == "tarnbeck LOCAL" else "", name,
                         common.milliseconds(seconds), f"{seconds / local:,.1f}", f"{error:.5f}"])
    common.print_table(
        "NSS calibration by size: milliseconds per fit, ratio = time / tarnbeck LOCAL time, "
        "largest zero-rate error vs the true curve (bp)",
        ["instruments", "fit", "ms", "ratio", "max error bp"], rows, text_columns=2)


# The global fit's options, each alone, against the plain global fit.
FIT_OPTIONS = (
    ("GLOBAL", {}),
    ("weights='none'", {"weights": "none"}),
    ("weights='dv01'", {"weights": "dv01"}),
    ("robust=True", {"robust": True}),
    ("robust=True, one bond 25 bp off", {"robust": True}),
    ("fixed_taus (true)", {"fixed_taus": (common.TRUE_NSS[4], common.TRUE_NSS[5])}),
)


def options_table() -> None:
    """Fit time and zero-rate error of the global fit under each option, and the time of the
    report's uncertainty (covariance and a band at 120 dates)."""
    truth = rates.NielsonSiegelSvenssonModel(*common.TRUE_NSS)
    ctx = common.context()
    band_dates = [common.MARKET_DATE + dt.timedelta(days=days) for days in range(91, 10958, 90)]
    rows = []
    for count in (20, 160):
        terms = bond_terms(count, truth)
        for name, options in FIT_OPTIONS:
            bonds, cleans = priced_bonds(terms, truth, ctx)
            if "25 bp" in name:
                middle = count // 2
                bonds[middle]._set_quote(cleans[middle] - 0.0025 * 7.0, rates.QuoteType.CLEAN_PRICE)
            fit_ctx = method_context(GLOBAL, **options)
            seconds = common.per_call(lambda: tarnbeck_curve(bonds, fit_ctx), 1, repeats=3)
            curve = tarnbeck_curve(bonds, fit_ctx)
            report = curve.fit_report(fit_ctx)
            band = common.per_call(lambda: curve.fit_report(fit_ctx).zero_rate_errors(band_dates),
                                   1, repeats=3)
            rows.append([f"{count} bonds" if not options else "", name,
                         common.milliseconds(seconds), f"{tarnbeck_error(curve, truth):.5f}",
                         str(len(report.outliers)), common.milliseconds(band)])
    common.print_table(
        "Global fit options: milliseconds per fit, largest zero-rate error vs the true curve (bp), "
        "instruments left out, milliseconds for a report with its band at 120 dates",
        ["instruments", "option", "fit ms", "max error bp", "left out", "report + band ms"],
        rows, text_columns=2)


def threads_table() -> None:
    """Fits run without the interpreter lock, so two threads fit two curves side by side."""
    truth = rates.NielsonSiegelSvenssonModel(*common.TRUE_NSS)
    ctx = common.context()
    rows = []
    for method, count in ((GLOBAL, 160), (LOCAL, 640)):
        fit_ctx = method_context(method)
        sets = [priced_bonds(bond_terms(count, truth), truth, ctx)[0] for _ in range(2)]

        def fit_both_in_turn():
            for bonds in sets:
                tarnbeck_curve(bonds, fit_ctx)

        def fit_both_at_once():
            workers = [threading.Thread(target=tarnbeck_curve, args=(bonds, fit_ctx))
                       for bonds in sets]
            for worker in workers:
                worker.start()
            for worker in workers:
                worker.join()

        one = common.per_call(fit_both_in_turn, 1, repeats=3)
        two = common.per_call(fit_both_at_once, 1, repeats=3)
        rows.append([f"{method.name}, {count} bonds", common.milliseconds(one),
                     common.milliseconds(two), f"{one / two:.2f}"])
    # Other work on the machine takes cores from the second thread: the load says how much.
    load = ", ".join(f"{value:.1f}" for value in os.getloadavg())
    common.print_table(f"Two curve fits: one thread after the other, or two threads at once (ms); "
                       f"{os.cpu_count()} cores, load average {load}",
                       ["fits", "one thread", "two threads", "speed-up"], rows)


def report_timings(clock=time.perf_counter) -> dict[int, tuple[float, float]]:
    """{instruments: (seconds of the first fit_report after a fit, seconds of one again)}, on
    curves fitted by the default method; the second timed by `clock`."""
    truth = rates.NielsonSiegelSvenssonModel(*common.TRUE_NSS)
    ctx = common.context()
    timings = {}
    for count in REPORT_SIZES:
        bonds, _ = priced_bonds(bond_terms(count, truth), truth, ctx)
        first = common.per_item(lambda curve: curve.fit_report(ctx),
                                lambda: [tarnbeck_curve(bonds, ctx) for _ in range(3)])
        curve = tarnbeck_curve(bonds, ctx)
        curve.fit_report(ctx)
        again = common.per_call(lambda: curve.fit_report(ctx), max(20_000 // count, 50),
                                clock=clock)
        timings[count] = (first, again)
    return timings


def measure_targets() -> dict[common.Target, float]:
    """Each target's figure, measured afresh in processor time."""
    return {TARGETS[count]: again * 1e6
            for count, (_, again) in report_timings(time.thread_time).items()}


def report_table() -> None:
    rows = [[f"{count} bonds", common.microseconds(first), common.microseconds(again),
             TARGETS[count].cell(again * 1e6)]
            for count, (first, again) in report_timings().items()]
    common.print_table("fit_report on a fitted curve, microseconds: the first after the fit, and "
                       "again with the quotes unchanged",
                       ["instruments", "first", "again", "target"], rows)


def main() -> None:
    common.set_quantlib_date()
    start = time.perf_counter()
    shapes_table()
    sizes_table()
    options_table()
    threads_table()
    report_table()
    print(f"(curve benchmarks: {time.perf_counter() - start:.0f} s)\n")


if __name__ == "__main__":
    main()
