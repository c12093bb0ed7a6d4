"""Fit a Nelson-Siegel-Svensson zero curve to one day's government bills and bonds.

Reads examples/data/sample_curve.csv, builds the bills and bonds it lists, fits an NSSBondCurve
to their quotes and prints:

* the fitted model parameters;
* zero rates and discount factors at the standard tenors;
* each instrument's pricing error: model dirty price less market dirty price, in basis points
  of face value, and the same error expressed as a yield (street yield for bonds, discount rate
  for bills), also in basis points.

It also draws the fitted zero curve with the instruments' yields marked and writes the chart to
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

from tarnbeck import core, rates
from tarnbeck import date as tdate

HERE = Path(__file__).resolve().parent
DATA_FILE = HERE / "data" / "sample_curve.csv"
CHART_FILE = HERE / "output" / "fitted_curve.png"

# The quotes in the data file are all from this one trading day.
MARKET_DATE = dt.date(2026, 12, 15)

# Market conventions of the sample curve. Bills: discount basis ACT/360. Bonds: semiannual
# coupons, street yields; ACT/365F stands in for ACT/ACT, which year_frac does not offer.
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

# Where the search starts: a flat 4% curve. The fit moves far from it; the decay times only
# need to be of the right order (a couple of years for the hump, about ten for the second).
SEED = (0.04, 0.0, 0.0, 0.0, 2.0, 10.0)

TENORS = ["3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "20Y", "30Y"]
PARAMETER_NAMES = ("beta0", "beta1", "beta2", "beta3", "tau1", "tau2")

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


def market_dirty_price(instrument: Instrument, ctx: core.EvaluationContext) -> float:
    """The price the fit matches: a bill's price, a bond's dirty price, per unit of face."""
    if isinstance(instrument, rates.Bill):
        return instrument._price(ctx)
    return instrument._dirty_price(ctx)


def model_price(model: rates.NielsonSiegelSvenssonModel, instrument: Instrument,
                ctx: core.EvaluationContext) -> float:
    """Discounts the instrument's flows at their own times, exactly as the fit does."""
    return sum(amount / FACE_VALUE * model._df(time, DISCOUNTING)
               for _, time, amount in instrument._flows(ctx))


def nss_rates(params: np.ndarray, times: np.ndarray) -> np.ndarray:
    beta0, beta1, beta2, beta3, tau1, tau2 = params
    x1, x2 = times / tau1, times / tau2
    e1, e2 = np.exp(-x1), np.exp(-x2)
    slope = (1.0 - e1) / x1
    return beta0 + beta1 * slope + beta2 * (slope - e1) + beta3 * ((1.0 - e2) / x2 - e2)


def read_back_parameters(curve: rates.NSSBondCurve, ctx: core.EvaluationContext,
                         ) -> tuple[rates.NielsonSiegelSvenssonModel, float]:
    """The six fitted parameters, and the largest gap (in rate) between curve and read-back.

    The curve answers rates, not parameters. Its rates are an NSS model evaluated at known
    times (ACT/365F days from the curve date), so fitting the same model to a few hundred of
    them gives the parameters back.
    """
    days = np.arange(7, 30 * 365 + 1, 30)
    times = days / 365.0
    target = np.array([curve._get_spot_rate(ctx, MARKET_DATE + dt.timedelta(days=int(d)))
                       for d in days])

    # Rates are linear in the four betas, so only the two decay times need a search: for given
    # decay times the betas are an ordinary least-squares solution.
    def projected(log_taus: np.ndarray) -> tuple[np.ndarray, np.ndarray]:
        tau1, tau2 = np.exp(log_taus)
        loadings = np.column_stack([nss_rates(np.r_[np.eye(4)[k], tau1, tau2], times)
                                    for k in range(4)])
        betas = np.linalg.lstsq(loadings, target, rcond=None)[0]
        params = np.r_[betas, tau1, tau2]
        return params, nss_rates(params, times) - target

    def gap(log_taus: np.ndarray) -> float:
        return float(np.sum(projected(log_taus)[1] ** 2))

    # Gauss-Newton on the log decay times, from the best few points of a coarse grid: the
    # roles of the two humps can swap, which leaves more than one valley to start from.
    grid = np.log(np.geomspace(0.1, 40.0, 25))
    starts = sorted((np.array([a, b]) for a in grid for b in grid), key=gap)[:6]
    best = starts[0]
    for log_taus in starts:
        for _ in range(100):
            _, residual = projected(log_taus)
            jacobian = np.column_stack([
                (projected(log_taus + h)[1] - projected(log_taus - h)[1]) / 2e-6
                for h in np.eye(2) * 1e-6])
            step = np.linalg.lstsq(jacobian, -residual, rcond=None)[0]
            # Halve the step until it helps; stop when nothing does.
            while gap(log_taus + step) >= gap(log_taus) and np.max(np.abs(step)) > 1e-12:
                step /= 2.0
            if gap(log_taus + step) >= gap(log_taus):
                break
            log_taus = log_taus + step
        if gap(log_taus) < gap(best):
            best = log_taus
    params, residual = projected(best)
    return rates.NielsonSiegelSvenssonModel(*map(float, params)), float(np.max(np.abs(residual)))


@dataclass
class Marker:
    """One instrument on the chart: where the fit places it and its two yields, in %."""

    kind: str
    time: float  # years to the last flow, as the fit sees it
    market_yield: float
    fitted_yield: float


def continuous_yield_pct(quote: Quote, instrument: Instrument, dirty_price: float,
                         ctx: core.EvaluationContext) -> float:
    """The yield of a dirty price, continuously compounded, in %, for the chart.

    A bond's street yield compounds twice a year and a bill's price is a single discount; both
    are put on the curve's continuous basis so that markers and line share one scale.
    """
    if isinstance(instrument, rates.Bill):
        return -math.log(dirty_price) / instrument._flows(ctx)[-1][1] * 100.0
    street = bond_at_price(quote, dirty_price)._yield(ctx)
    return 2.0 * math.log1p(street / 2.0) * 100.0


def yield_error_bp(quote: Quote, instrument: Instrument, fitted_price: float,
                   ctx: core.EvaluationContext) -> float:
    """The pricing error as a yield: street yield for bonds, discount rate for bills."""
    if isinstance(instrument, rates.Bill):
        # price = 1 - discount rate x year fraction, so a price error maps linearly.
        year_fraction = instrument._schedule(ctx)[0][3]
        return -(fitted_price - instrument._price(ctx)) / year_fraction * 1e4
    return (bond_at_price(quote, fitted_price)._yield(ctx) - instrument._yield(ctx)) * 1e4


def draw_chart(curve: rates.NSSBondCurve, ctx: core.EvaluationContext,
               markers: list[Marker]) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    days = np.arange(7, 30 * 365 + 16, 7)
    zero = [curve._get_spot_rate(ctx, MARKET_DATE + dt.timedelta(days=int(d))) * 100.0
            for d in days]
    fig, ax = plt.subplots(figsize=(8.0, 4.5), dpi=120)
    ax.plot(days / 365.0, zero, color="tab:blue", linewidth=2.0, label="fitted NSS zero curve")
    for kind, shape, colour in (("bill", "s", "tab:green"), ("bond", "o", "tab:orange")):
        chosen = [m for m in markers if m.kind == kind]
        times = [m.time for m in chosen]
        ax.scatter(times, [m.market_yield for m in chosen], marker=shape, s=36, color=colour,
                   edgecolors="black", linewidths=0.5, zorder=3, label=f"{kind} yields, market")
        ax.scatter(times, [m.fitted_yield for m in chosen], marker=shape, s=70,
                   facecolors="none", edgecolors=colour, linewidths=1.2, zorder=4,
                   label=f"{kind} yields at fitted prices")
    ax.set_title(f"Government curve on {MARKET_DATE}: Nelson-Siegel-Svensson fit")
    ax.set_xlabel("years to the final payment")
    ax.set_ylabel("rate, continuously compounded (%)")
    ax.set_xlim(0.0, 31.0)
    ax.grid(True, alpha=0.3)
    # On a rising curve a coupon bond's yield averages the lower short rates it also earns, so
    # the bond markers sit below the zero line: that gap is expected, the misfit is the distance
    # between filled and hollow markers.
    ax.legend(loc="lower right", fontsize="small")
    fig.tight_layout()
    CHART_FILE.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(CHART_FILE)
    plt.close(fig)


def main() -> None:
    quotes = read_quotes(DATA_FILE)
    ctx = core.EvaluationContext(MARKET_DATE, core.CalibrationConfig(10000, 1e-6))
    # Weekends only: the sample dates avoid holidays, and Python builds weekend calendars.
    ctx.set_calendars({CALENDAR: tdate.HolidayCalendar()})
    instruments = [build_instrument(q) for q in quotes]
    # Market prices are read before the fit: the curve refers to these very objects.
    market = [market_dirty_price(inst, ctx) for inst in instruments]

    curve = rates.NSSBondCurve("UST NSS", MARKET_DATE, rates.NielsonSiegelSvenssonModel(*SEED),
                               CURVE_DCM, instruments, DISCOUNTING)
    bills = sum(q.kind == "bill" for q in quotes)
    settlement = instruments[0]._get_settlement_date(ctx)
    print(f"Market date {MARKET_DATE}, settlement {settlement} (T+1); "
          f"{len(quotes)} instruments: {bills} bills, {len(quotes) - bills} bonds")
    print()

    # The first query runs the calibration.
    calendar = ctx.get_calendar(CALENDAR)
    tenor_dates = [tdate.add_tenor(MARKET_DATE, tdate.Tenor(t), calendar,
                                   tdate.BDC.MODIFIED_FOLLOWING) for t in TENORS]
    spots = [curve._get_spot_rate(ctx, d) for d in tenor_dates]
    dfs = [curve._get_df(ctx, d) for d in tenor_dates]

    model, read_back_gap = read_back_parameters(curve, ctx)
    print("Fitted NSS parameters (continuously compounded zero rates, times in years)")
    for name in PARAMETER_NAMES:
        value = getattr(model, name)
        # The stopping point of the search moves the decay times in the fifth digit from one
        # build to another, so they are shown to three decimals.
        shown = f"{value * 100:9.4f} %" if name.startswith("beta") else f"{value:8.3f}  y"
        print(f"  {name:6s} {shown}")
    gap_text = "below 1e-12" if read_back_gap < 1e-12 else f"{read_back_gap:.1e}"
    print(f"  (read back from the curve's rates; largest gap {gap_text})")
    if abs(math.log(model.tau1 / model.tau2)) < 0.25:
        print("  tau1 and tau2 are close, so the two hump terms have almost the same shape: the")
        print("  quotes fix their combined effect, not beta2 and beta3 one by one, which offset.")
    print()

    print("Zero rates and discount factors")
    print(f"  {'tenor':>5s}  {'date':10s}  {'zero %':>7s}  {'discount':>8s}")
    for tenor, when, spot, df in zip(TENORS, tenor_dates, spots, dfs):
        print(f"  {tenor:>5s}  {when}  {spot * 100:7.4f}  {df:8.6f}")
    print()

    print("Pricing errors: dirty prices per 100 face; model - market in bp of face, and the same")
    print("error as a yield in bp (bonds: street yield, bills: discount rate)")
    header = (f"  {'instrument':26s} {'quote':22s} {'market':>9s} {'model':>9s} "
              f"{'price bp':>8s} {'yield bp':>8s}")
    print(header)
    price_errors: list[float] = []
    markers: list[Marker] = []
    for quote, inst, market_price in zip(quotes, instruments, market):
        fitted = model_price(model, inst, ctx)
        error_bp = (fitted - market_price) * 1e4
        price_errors.append(error_bp)
        print(f"  {quote.name:26s} {quote.quote_text:22s} {market_price * 100:9.4f} "
              f"{fitted * 100:9.4f} {error_bp:+8.2f} {yield_error_bp(quote, inst, fitted, ctx):+8.2f}")
        markers.append(Marker(quote.kind, inst._flows(ctx)[-1][1],
                              continuous_yield_pct(quote, inst, market_price, ctx),
                              continuous_yield_pct(quote, inst, fitted, ctx)))
    rms = math.sqrt(sum(e * e for e in price_errors) / len(price_errors))
    print(f"  price error: RMS {rms:.2f} bp, largest {max(map(abs, price_errors)):.2f} bp")
    print()

    draw_chart(curve, ctx, markers)
    print(f"Chart written to {CHART_FILE.relative_to(HERE.parent)}")


if __name__ == "__main__":
    main()
