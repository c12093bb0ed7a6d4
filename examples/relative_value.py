"""Relative value on a fitted curve: which of one day's government bills and bonds are rich or
cheap, by how much, and what each is exposed to.

Fits an NSSBondCurve with the global method to the quotes of examples/data/sample_curve.csv
(the instruments of examples/fit_curve.py) and prints one line per instrument:

* its market yield and its model yield (the yield of the curve's price for it: the street yield
  of a bond, the discount rate of a bill), in %;
* the yield residual, market minus model, in bp: positive when the market yields more than the
  curve says, that is when the instrument is cheap;
* its Z-spread to the curve in bp (continuously compounded), its modified duration in years and
  its DV01 per 100 of face (the price gain for a 1 bp fall in its yield), for the bonds;
* its key-rate durations in years on the curve's zero rates at 3M, 1Y, 2Y, 5Y, 10Y, 20Y, 30Y.

It draws the residuals in bp of yield against maturity, with the curve's par yields above, and
writes the chart to examples/output/relative_value.png.

Run from the repository root with the built module on the path:

    PYTHONPATH=build/dev MPLBACKEND=Agg .venv/bin/python examples/relative_value.py
"""

from __future__ import annotations

import datetime as dt
import sys
from pathlib import Path

from tarnbeck import core, rates

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import charts  # noqa: E402
import fit_curve  # noqa: E402  (the sample's instruments and conventions)

CHART_FILE = HERE / "output" / "relative_value.png"
KEY_TENORS = ("3M", "1Y", "2Y", "5Y", "10Y", "20Y", "30Y")


def years_between(start: dt.date, end: dt.date) -> float:
    return (end - start).days / 365.25


def draw_chart(rows, par_years, par_yields) -> None:
    plt = charts.pyplot()
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(8.0, 6.5), dpi=120, sharex=True,
                                      gridspec_kw={"height_ratios": [1.2, 1.5]})
    top.plot(par_years, [y * 100 for y in par_yields], color="tab:blue", linewidth=2.0,
             label="par yield, semiannual coupons")
    for kind, shape, colour in charts.KINDS:
        chosen = [row for row in rows if row["kind"] == kind]
        years = [row["years"] for row in chosen]
        top.scatter(years, [row["market_yield"] * 100 for row in chosen], marker=shape, s=30,
                    color=colour, edgecolors="black", linewidths=0.5, zorder=3,
                    label=f"{kind} yields (own measure)")
        charts.residual_bars(bottom, kind, colour, years, [row["residual_bp"] for row in chosen])
    top.set_title(f"Rich and cheap to the fitted curve on {fit_curve.MARKET_DATE}")
    top.set_ylabel("yield (%)")
    top.grid(True, alpha=0.3)
    top.legend(loc="lower right", fontsize="small")
    charts.finish_residual_panel(bottom, "years to maturity")
    charts.save(fig, CHART_FILE)


def main() -> None:
    quotes = fit_curve.read_quotes(fit_curve.DATA_FILE)
    ctx = fit_curve.calibration_context(core.CalibrationMethod.GLOBAL)
    instruments = [fit_curve.build_instrument(q) for q in quotes]
    curve = rates.NSSBondCurve("UST NSS", fit_curve.MARKET_DATE,
                               rates.NielsonSiegelSvenssonModel(*fit_curve.SEED),
                               fit_curve.CURVE_DCM, instruments, fit_curve.DISCOUNTING)
    report = curve.fit_report(ctx)  # fits, with the global method
    print(f"Global fit on {fit_curve.MARKET_DATE}: {report.message}; yield residuals "
          f"{min(report.yield_residuals):+.2f} to {max(report.yield_residuals):+.2f} bp")
    print()

    model_yields = curve.model_yields(ctx, instruments)
    residuals = curve.yield_residuals(ctx, instruments)
    key_rates = curve.key_rate_durations(ctx, instruments, tenors=KEY_TENORS)
    bonds = [inst for inst in instruments if isinstance(inst, rates.Bond)]
    spreads = dict(zip(map(id, bonds), rates.z_spreads(bonds, ctx, curve)))
    durations = dict(zip(map(id, bonds), rates.modified_durations(bonds, ctx)))
    dv01s = dict(zip(map(id, bonds), rates.dv01s(bonds, ctx)))

    print("Yields in %, residual (market - model) and Z-spread in bp, modified duration and")
    print("key-rate durations in years, DV01 per 100 of face")
    keys = "".join(f"{tenor:>6s}" for tenor in KEY_TENORS)
    print(f"  {'instrument':26s} {'yield':>7s} {'model':>7s} {'resid':>6s} {'Z-spr':>6s} "
          f"{'mdur':>6s} {'DV01':>6s} {keys}")
    rows = []
    for quote, inst, model_yield, residual, keyed in zip(quotes, instruments, model_yields,
                                                          residuals, key_rates):
        market_yield = model_yield + residual * 1e-4
        is_bond = isinstance(inst, rates.Bond)
        bond_cells = (f"{spreads[id(inst)] * 1e4:+6.1f} {durations[id(inst)]:6.2f} "
                      f"{dv01s[id(inst)] * 100:6.4f}" if is_bond else f"{'':6s} {'':6s} {'':6s}")
        print(f"  {quote.name:26s} {market_yield * 100:7.4f} {model_yield * 100:7.4f} "
              f"{residual:+6.2f} {bond_cells} " + "".join(f"{k:6.2f}" for k in keyed))
        rows.append({"kind": quote.kind, "market_yield": market_yield, "residual_bp": residual,
                     "years": years_between(fit_curve.MARKET_DATE, quote.maturity_date)})
    print()

    cheapest = max(zip(residuals, quotes), key=lambda pair: pair[0])
    richest = min(zip(residuals, quotes), key=lambda pair: pair[0])
    print(f"Cheapest: {cheapest[1].name} ({cheapest[0]:+.2f} bp); richest: {richest[1].name} "
          f"({richest[0]:+.2f} bp)")

    par_dates = [fit_curve.MARKET_DATE + dt.timedelta(days=days)
                 for days in range(91, 30 * 365 + 2, 30)]
    par_yields = curve.par_yields(ctx, par_dates, frequency=2)
    draw_chart(rows, [years_between(fit_curve.MARKET_DATE, day) for day in par_dates],
               par_yields)
    shown = CHART_FILE.relative_to(HERE.parent) if CHART_FILE.is_relative_to(HERE.parent) else CHART_FILE
    print(f"Chart written to {shown}")


if __name__ == "__main__":
    main()
