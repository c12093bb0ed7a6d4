"""Fit a Nelson-Siegel-Svensson zero curve to one day's government bills and bonds.

Reads examples/data/sample_curve.csv, builds the bills and bonds it lists, fits an NSSBondCurve
to their quotes with the global method and prints:

* the curve's fit report: how the search ended, the fitted parameters, the pricing errors;
* the same for the default (local) fit from the same seed, in one line;
* zero rates, instantaneous forwards and discount factors at the standard tenors;
* each instrument's residual, market less model: of its dirty price, in basis points of face
  value, and of its yield (street yield for bonds, discount rate for bills), in basis points of
  yield, positive where the instrument is cheap to the curve (the fit report's
  yield_residuals).

It also draws the fitted zero and forward curves with the instruments' yields marked, and each
instrument's yield residual below (market minus model yield, in bp: the fit report's
yield_residuals, positive where the instrument is cheap to the curve), and writes the chart to
examples/output/fitted_curve.png.

Run from the repository root with the built module on the path:

    PYTHONPATH=build/dev MPLBACKEND=Agg .venv/bin/python examples/fit_curve.py
"""

from __future__ import annotations

import csv
import datetime as dt
import math
from dataclasses import dataclass
from pathlib import Path

import numpy as np

import charts
from tarnbeck import core, rates
from tarnbeck import date as tdate

HERE = Path(__file__).resolve().parent
DATA_FILE = HERE / "data" / "sample_curve.csv"
CHART_FILE = HERE / "output" / "fitted_curve.png"

# The quotes in the data file are all from this one trading day.
MARKET_DATE = dt.date(2026, 12, 15)

# Market conventions of the sample curve. Bills: discount basis ACT/360. Bonds: semiannual
# coupons, street yields, ACT/365F: the sample was priced on that basis when the library had no
# ACT/ACT, and is valued on it to match (examples/treasuries.py shows the Treasury conventions).
CALENDAR = "USGOV"
FACE_VALUE = 100.0
SETTLEMENT_LAG = "1D"
BILL_DCM = tdate.DCM.ACT_360
BOND_DCM = tdate.DCM.ACT_365F
COUPON_PERIOD = "6M"
BDC = tdate.BDC.FOLLOWING

# The curve measures query dates from the market date in ACT/365F years, compounding
# continuously, the usual basis for a Svensson curve.
CURVE_DCM = tdate.DCM.ACT_365F
DISCOUNTING = rates.DiscountingType.CONTINUOUS

# Where the default fit starts: a flat 4% curve. The global fit tries it among its starts.
SEED = (0.04, 0.0, 0.0, 0.0, 2.0, 10.0)

TENORS = ["3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "20Y", "30Y"]

Instrument = rates.Bill | rates.Bond


@dataclass
class Quote:
    """One line of the data file. Rates and prices are in percent, as the market quotes them."""

    label: str
    kind: str  # "bill" or "bond"
    issue_date: dt.date  # also the bond's dated date
    maturity_date: dt.date
    coupon_pct: float
    quote_type: rates.QuoteType
    quote_pct: float
    quote_field: str  # the quote as written in the file, for display

    @property
    def name(self) -> str:
        if self.kind == "bill":
            return f"{self.label} bill {self.maturity_date}"
        return f"{self.coupon_pct:.3f} {self.maturity_date} ({self.label})"

    @property
    def quote_text(self) -> str:
        unit = "%" if self.quote_type == rates.QuoteType.RATE else ""
        return f"{self.quote_type.name} {self.quote_field}{unit}"


def read_quotes(path: Path) -> list[Quote]:
    with path.open(newline="") as handle:
        return [
            Quote(
                label=row["label"],
                kind=row["kind"],
                issue_date=dt.date.fromisoformat(row["issue_date"]),
                maturity_date=dt.date.fromisoformat(row["maturity_date"]),
                coupon_pct=float(row["coupon_pct"] or 0.0),
                quote_type=rates.QuoteType.__members__[row["quote_type"]],
                quote_pct=float(row["quote"]),
                quote_field=row["quote"],
            )
            for row in csv.DictReader(handle)
        ]


def build_instrument(quote: Quote, quote_value: float | None = None,
                     quote_type: rates.QuoteType | None = None) -> Instrument:
    """A bill or bond for one data line; the library takes prices and rates as fractions."""
    value = quote.quote_pct / 100.0 if quote_value is None else quote_value
    kind_of_quote = quote.quote_type if quote_type is None else quote_type
    lag = tdate.Tenor(SETTLEMENT_LAG)
    if quote.kind == "bill":
        return rates.Bill("UST", "USD", quote.issue_date, quote.maturity_date, BDC, BILL_DCM,
                          CALENDAR, value, kind_of_quote, FACE_VALUE, lag)
    return rates.Bond("UST", "USD", quote.issue_date, quote.issue_date, quote.maturity_date, BDC,
                      BOND_DCM, CALENDAR, value, quote.coupon_pct / 100.0, kind_of_quote,
                      FACE_VALUE, lag, tdate.Tenor(COUPON_PERIOD), rates.YieldCalcType.STREET)


def bond_at_price(quote: Quote, dirty_price: float) -> rates.Bond:
    """A twin of a data line's bond quoted at another dirty price, to read that price's yield
    without touching the instrument the curve refers to."""
    bond = build_instrument(quote, dirty_price, rates.QuoteType.DIRTY_PRICE)
    assert isinstance(bond, rates.Bond)
    return bond


@dataclass
class Marker:
    """One instrument on the chart: where the fit places it, its two yields in %, and its
    yield residual (market minus model) in bp of yield."""

    kind: str
    time: float  # years to the last flow, as the fit sees it
    market_yield: float
    fitted_yield: float
    residual_bp: float
    outlier: bool = False  # left out by a robust fit



def continuous_yield_pct(quote: Quote, instrument: Instrument, dirty_price: float,
                         ctx: core.EvaluationContext) -> float:
    """The yield of a dirty price, continuously compounded, in %, for the chart.

    A bond's street yield compounds twice a year and a bill's price is a single discount; both
    are put on the curve's continuous basis so that markers and line share one scale.
    """
    if isinstance(instrument, rates.Bill):
        return -math.log(dirty_price) / instrument.flows(ctx)[-1][1] * 100.0
    street = bond_at_price(quote, dirty_price).yield_(ctx)
    return 2.0 * math.log1p(street / 2.0) * 100.0


def draw_chart(curve: rates.NSSBondCurve, ctx: core.EvaluationContext,
               markers: list[Marker], report: rates.FitReport) -> None:
    plt = charts.pyplot()
    dates = [MARKET_DATE + dt.timedelta(days=int(d)) for d in np.arange(7, 30 * 365 + 16, 7)]
    years = [(day - MARKET_DATE).days / 365.0 for day in dates]
    zero = [curve.spot_rate(ctx, day) * 100.0 for day in dates]
    forward = [curve.forward_rate(ctx, day, day) * 100.0 for day in dates]
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(8.0, 7.0), dpi=120, sharex=True,
                                      gridspec_kw={"height_ratios": [2.2, 1.0]})
    top.plot(years, zero, color="tab:blue", linewidth=2.0, label="fitted NSS zero curve")
    # The 95% band of the zero rates from the parameters' covariance, where the report gives
    # one (it says why not otherwise: too few instruments, a decay time at its bound, a
    # near-singular fit).
    if report.covariance is not None:
        half = 1.96 * report.zero_rate_errors(dates) * 100.0
        top.fill_between(years, np.asarray(zero) - half, np.asarray(zero) + half,
                         color="tab:blue", alpha=0.25, linewidth=0.0, label="95% band")
    else:
        print(f"No confidence band: {report.uncertainty_note}")
    top.plot(years, forward, color="tab:purple", linewidth=1.2, linestyle="--",
             label="instantaneous forward")
    for kind, shape, colour in charts.KINDS:
        chosen = [m for m in markers if m.kind == kind]
        times = [m.time for m in chosen]
        top.scatter(times, [m.market_yield for m in chosen], marker=shape, s=36, color=colour,
                    edgecolors="black", linewidths=0.5, zorder=3, label=f"{kind} yields, market")
        top.scatter(times, [m.fitted_yield for m in chosen], marker=shape, s=70,
                    facecolors="none", edgecolors=colour, linewidths=1.2, zorder=4,
                    label=f"{kind} yields at fitted prices")
        charts.residual_bars(bottom, kind, colour, times, [m.residual_bp for m in chosen])
    outliers = [m for m in markers if m.outlier]
    if outliers:
        bottom.scatter([m.time for m in outliers], [m.residual_bp for m in outliers],
                       marker="x", s=60, color="tab:red", zorder=5, label="left out (robust fit)")
    top.set_title(f"Government curve on {MARKET_DATE}: Nelson-Siegel-Svensson fit (global)")
    top.set_ylabel("rate, continuously compounded (%)")
    top.grid(True, alpha=0.3)
    # On a rising curve a coupon bond's yield averages the lower short rates it also earns, so
    # the bond markers sit below the zero line: that gap is expected, the misfit is the distance
    # between filled and hollow markers.
    top.legend(loc="lower right", fontsize="small")
    charts.finish_residual_panel(bottom, "years to the final payment")
    charts.save(fig, CHART_FILE)


def calibration_context(method: core.CalibrationMethod) -> core.EvaluationContext:
    ctx = core.EvaluationContext(MARKET_DATE, core.CalibrationConfig(10000, 1e-8, method=method))
    # Weekends only: the sample dates avoid holidays, and Python builds weekend calendars.
    ctx.set_calendars({CALENDAR: tdate.HolidayCalendar()})
    return ctx


def main() -> None:
    quotes = read_quotes(DATA_FILE)
    ctx = calibration_context(core.CalibrationMethod.GLOBAL)
    instruments = [build_instrument(q) for q in quotes]
    curve = rates.NSSBondCurve("UST NSS", MARKET_DATE, rates.NielsonSiegelSvenssonModel(*SEED),
                               CURVE_DCM, instruments, DISCOUNTING)
    bills = sum(q.kind == "bill" for q in quotes)
    settlement = instruments[0].settlement_date(ctx)
    print(f"Market date {MARKET_DATE}, settlement {settlement} (T+1); "
          f"{len(quotes)} instruments: {bills} bills, {len(quotes) - bills} bonds")
    print()

    report = curve.fit_report(ctx)  # fits, with the global method
    print(report)
    print()

    # The default fit on the same instruments, from the same seed.
    local_ctx = calibration_context(core.CalibrationMethod.LOCAL)
    local_curve = rates.NSSBondCurve("UST NSS", MARKET_DATE,
                                     rates.NielsonSiegelSvenssonModel(*SEED), CURVE_DCM,
                                     instruments, DISCOUNTING)
    local = local_curve.fit_report(local_ctx)
    gap_days = range(91, 30 * 365 + 1, 7)
    gap_bp = max(abs(local.model.spot_rate(d / 365.0) - report.model.spot_rate(d / 365.0))
                 for d in gap_days) * 1e4

    def rms_yield_error_bp(fit: rates.FitReport) -> float:
        residuals = fit.yield_residuals
        return math.sqrt(sum(r * r for r in residuals) / len(residuals))

    # The global fit weighs each price error by the inverse of its duration, so it is the
    # yield errors it keeps small, not the long bonds' price errors.
    print(f"Default (LOCAL) fit, {'converged' if local.converged else 'failed'} after "
          f"{local.evaluations} evaluations: RMS error {rms_yield_error_bp(local):.2f} bp of yield "
          f"and {local.rms_price_error * 1e4:.2f} bp of price (GLOBAL: "
          f"{rms_yield_error_bp(report):.2f} and {report.rms_price_error * 1e4:.2f}); zero rates "
          f"up to {gap_bp:.2f} bp apart from 3M to 30Y")
    print()

    calendar = ctx.get_calendar(CALENDAR)
    tenor_dates = [tdate.add_tenor(MARKET_DATE, tdate.Tenor(t), calendar,
                                   tdate.BDC.MODIFIED_FOLLOWING) for t in TENORS]
    print("Zero rates, instantaneous forwards and discount factors")
    print(f"  {'tenor':>5s}  {'date':10s}  {'zero %':>7s}  {'fwd %':>7s}  {'discount':>8s}")
    for tenor, when in zip(TENORS, tenor_dates):
        spot = curve.spot_rate(ctx, when)
        forward = curve.forward_rate(ctx, when, when)
        df = curve.discount_factor(ctx, when)
        print(f"  {tenor:>5s}  {when}  {spot * 100:7.4f}  {forward * 100:7.4f}  {df:8.6f}")
    print()

    print("Residuals, market - model: dirty prices per 100 face, their difference in bp of face")
    print("and the yields' in bp (bonds: street yield, bills: discount rate; above 0: cheap)")
    header = (f"  {'instrument':26s} {'quote':22s} {'market':>9s} {'model':>9s} "
              f"{'price bp':>8s} {'yield bp':>8s}")
    print(header)
    markers: list[Marker] = []
    for position, (quote, inst, market_price, fitted, residual) in enumerate(zip(
            quotes, instruments, report.market_prices, report.model_prices,
            report.yield_residuals)):
        print(f"  {quote.name:26s} {quote.quote_text:22s} {market_price * 100:9.4f} "
              f"{fitted * 100:9.4f} {(market_price - fitted) * 1e4:+8.2f} {residual:+8.2f}")
        markers.append(Marker(quote.kind, inst.flows(ctx)[-1][1],
                              continuous_yield_pct(quote, inst, market_price, ctx),
                              continuous_yield_pct(quote, inst, fitted, ctx), residual,
                              position in report.outliers))
    print()

    draw_chart(curve, ctx, markers, report)
    print(f"Chart written to {CHART_FILE.relative_to(HERE.parent)}")


if __name__ == "__main__":
    main()
