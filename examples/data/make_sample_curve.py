"""Regenerates sample_curve.csv on stdout: quotes priced off a known NSS curve, plus noise.

Run from the repository root with the built module on PYTHONPATH:
    PYTHONPATH=build/dev .venv/bin/python examples/data/make_sample_curve.py > examples/data/sample_curve.csv
"""
import csv
import datetime as dt
import random
import sys

from tarnbeck import core, rates
from tarnbeck import date as td

# beta0..beta3, tau1, tau2 of the true curve (continuous compounding).
TRUE = (0.0450, -0.0080, -0.0120, 0.0150, 1.6, 9.0)
# Standard deviation of the yield noise, in basis points; each draw is capped at 1.5 bp.
SD = 0.5
MARKET = dt.date(2026, 12, 15)
model = rates.NielsonSiegelSvenssonModel(*TRUE)
CONT = rates.DiscountingType.CONTINUOUS
ctx = core.EvaluationContext(MARKET, core.CalibrationConfig(10000, 1e-6))
ctx.set_calendars({"USGOV": td.HolidayCalendar()})
lag, semi = td.Tenor("1D"), td.Tenor("6M")

rows = [
    # label, kind, issue, maturity, coupon%, quote type
    ("3M", "bill", "2026-12-10", "2027-03-11", "", "RATE"),
    ("6M", "bill", "2026-12-10", "2027-06-10", "", "RATE"),
    ("12M", "bill", "2026-12-03", "2027-12-02", "", "PRICE"),
    ("2Y", "bond", "2026-11-30", "2028-11-30", "3.875", "RATE"),
    ("old 10Y", "bond", "2018-05-15", "2028-05-15", "2.875", "CLEAN_PRICE"),
    ("3Y", "bond", "2026-11-15", "2029-11-15", "3.875", "CLEAN_PRICE"),
    ("old 10Y", "bond", "2021-02-15", "2031-02-15", "1.125", "CLEAN_PRICE"),
    ("5Y", "bond", "2026-11-30", "2031-11-30", "4.125", "RATE"),
    ("old 10Y", "bond", "2023-11-15", "2033-11-15", "4.500", "CLEAN_PRICE"),
    ("7Y", "bond", "2026-11-30", "2033-11-30", "4.375", "CLEAN_PRICE"),
    ("10Y", "bond", "2026-11-15", "2036-11-15", "4.500", "RATE"),
    ("old 30Y", "bond", "2010-02-15", "2040-02-15", "4.625", "CLEAN_PRICE"),
    ("old 30Y", "bond", "2012-05-15", "2042-05-15", "3.000", "CLEAN_PRICE"),
    ("20Y", "bond", "2026-11-15", "2046-11-15", "4.750", "CLEAN_PRICE"),
    ("old 30Y", "bond", "2019-08-15", "2049-08-15", "2.250", "CLEAN_PRICE"),
    ("30Y", "bond", "2026-11-15", "2056-11-15", "4.750", "RATE"),
]
rng = random.Random(20261215)
out = csv.writer(sys.stdout, lineterminator="\n")
out.writerow(["label", "kind", "issue_date", "maturity_date", "coupon_pct", "quote_type", "quote"])
for label, kind, issue, mat, cpn, qt in rows:
    issue_d, mat_d = dt.date.fromisoformat(issue), dt.date.fromisoformat(mat)
    noise_bp = max(-1.5, min(1.5, rng.gauss(0.0, SD)))
    if kind == "bill":
        inst = rates.Bill("UST", "USD", issue_d, mat_d, td.BDC.FOLLOWING, td.DCM.ACT_360, "USGOV",
                          0.0, rates.QuoteType.PRICE, 100.0, lag)
        (_, t, amount), = inst.flows(ctx)
        price = amount / 100.0 * model.df(t, CONT)
        yf = inst.schedule(ctx)[0][3]
        disc = (1.0 - price) / yf + noise_bp * 1e-4
        quote = round(disc * 100, 3) if qt == "RATE" else round((1.0 - disc * yf) * 100, 4)
    else:
        c = float(cpn) / 100
        inst = rates.Bond("UST", "USD", issue_d, issue_d, mat_d, td.BDC.FOLLOWING, td.DCM.ACT_365F,
                          "USGOV", 0.0, c, rates.QuoteType.DIRTY_PRICE, 100.0, lag, semi,
                          rates.YieldCalcType.STREET)
        dirty = sum(a / 100.0 * model.df(t, CONT) for _, t, a in inst.flows(ctx))
        inst.set_quote(dirty, rates.QuoteType.DIRTY_PRICE)
        y = inst.yield_(ctx) + noise_bp * 1e-4
        if qt == "RATE":
            quote = round(y * 100, 3)
        else:
            inst.set_quote(y, rates.QuoteType.RATE)
            quote = round(inst.clean_price(ctx) * 100, 3)
    out.writerow([label, kind, issue, mat, cpn, qt, f"{quote:.4f}" if kind == "bill" and qt == "PRICE" else f"{quote:.3f}"])
    print(f"{label:8s} {mat} noise {noise_bp:+.2f}bp", file=sys.stderr)
