"""One NSS curve calibration on 10, 20 and 40 bonds, with QuantLib's Svensson fit alongside.

The bonds (semiannual, 1 to 30 years, coupons near the curve) are priced without noise off a
known Svensson curve, so a perfect fit recovers that curve; each fit's quality is the largest
gap between its zero rates and the true ones, from one month to 30 years (continuous
compounding, ACT/365F years from the market date; settlement is same-day so both libraries
measure flows from that date too).

tarnbeck: NSSBondCurve, Levenberg-Marquardt on the squared pricing errors; a new curve per
repeat over the same bond objects, timed to the end of its first query. Its evaluation count
is not exposed, so it is found from outside: the smallest max_evaluations under which the fit
still succeeds (the search is deterministic, so that budget is what this fit needs).

QuantLib: FittedBondDiscountCurve with SvenssonFitting on BondHelpers over matching
FixedRateBonds, from the same starting point (QuantLib takes decay rates, 1/tau). Three
optimiser set-ups: the default simplex, the simplex with its initial size scaled to the
parameters (simplexLambda 0.01), and Levenberg-Marquardt. QuantLib reports iterations, not
function evaluations. The default simplex is slow, so it is timed once.
"""

from __future__ import annotations

import datetime as dt

import QuantLib as ql

import common
from tarnbeck import core, rates
from tarnbeck import date as tdate

SIZES = (10, 20, 40)
SEED = (0.04, 0.0, 0.0, 0.0, 2.0, 10.0)  # beta0..beta3, tau1, tau2
STANDARD_TERMS = (2, 3, 5, 7, 10, 20, 30)
CONTINUOUS = rates.DiscountingType.CONTINUOUS
CHECK_DAYS = range(30, 30 * 365 + 1, 15)


def months_later(day: dt.date, months: int) -> dt.date:
    month = day.month - 1 + months
    return dt.date(day.year + month // 12, month % 12 + 1, 15)


def bond_terms(count: int) -> list[tuple[dt.date, dt.date, float]]:
    """(dated date, maturity, coupon) for `count` bonds, denser at the short end."""
    true_curve = rates.NielsonSiegelSvenssonModel(*common.TRUE_NSS)
    terms = []
    for i in range(count):
        months_left = round(12 * (1 + 29 * (i / (count - 1)) ** 1.3))
        maturity = months_later(common.MARKET_DATE, months_left)
        original_term = next(t for t in STANDARD_TERMS if 12 * t >= months_left)
        dated = months_later(maturity, -12 * original_term)
        # Coupons are set in eighths near the rate of their term.
        coupon = round(true_curve._spot_rate(months_left / 12) * 800) / 800
        terms.append((dated, maturity, coupon))
    return terms


def priced_bonds(terms, ctx) -> tuple[list[rates.Bond], list[float]]:
    """tarnbeck bonds quoted at their clean price on the true curve, and those prices."""
    true_curve = rates.NielsonSiegelSvenssonModel(*common.TRUE_NSS)
    bonds, cleans = [], []
    for dated, maturity, coupon in terms:
        bond = common.tarnbeck_bond(dated, maturity, coupon, 0.0, settlement_lag="0D")
        dirty = sum(amount / common.FACE_VALUE * true_curve._df(time, CONTINUOUS)
                    for _, time, amount in bond._flows(ctx))
        clean = dirty - bond._accrued_interests(ctx)
        bond._set_quote(clean, rates.QuoteType.CLEAN_PRICE)
        bonds.append(bond)
        cleans.append(clean)
    return bonds, cleans


def tarnbeck_curve(bonds, ctx) -> rates.NSSBondCurve:
    curve = rates.NSSBondCurve("bench", common.MARKET_DATE, rates.NielsonSiegelSvenssonModel(*SEED),
                               tdate.DCM.ACT_365F, bonds, CONTINUOUS)
    curve._get_spot_rate(ctx, common.MARKET_DATE + dt.timedelta(days=365))  # fits
    return curve


def evaluation_budget(bonds) -> int:
    """The smallest max_evaluations under which the fit succeeds, by bisection."""
    def fits(limit: int) -> bool:
        ctx = core.EvaluationContext(common.MARKET_DATE, core.CalibrationConfig(limit, 1e-6))
        ctx.set_calendars({common.CALENDAR: tdate.HolidayCalendar()})
        try:
            tarnbeck_curve(bonds, ctx)
        except RuntimeError:
            return False
        return True

    low, high = 0, 10000  # fails with low, succeeds with high
    if not fits(high):
        return -1
    while high - low > 1:
        middle = (low + high) // 2
        low, high = (low, middle) if fits(middle) else (middle, high)
    return high


def quantlib_curve(helpers, method, simplex_lambda: float) -> ql.FittedBondDiscountCurve:
    beta0, beta1, beta2, beta3, tau1, tau2 = SEED
    guess = ql.Array([beta0, beta1, beta2, beta3, 1.0 / tau1, 1.0 / tau2])
    curve = ql.FittedBondDiscountCurve(common.ql_date(common.MARKET_DATE), helpers,
                                       ql.Actual365Fixed(), method, 1e-10, 10000, guess,
                                       simplex_lambda)
    curve.discount(1.0)  # fits
    return curve


def max_error_bp(zero_rate) -> float:
    true_curve = rates.NielsonSiegelSvenssonModel(*common.TRUE_NSS)
    return max(abs(zero_rate(days) - true_curve._spot_rate(days / 365.0))
               for days in CHECK_DAYS) * 1e4


def main() -> None:
    common.set_quantlib_date()
    ctx = common.context()
    quantlib_setups = [
        ("QuantLib simplex, default", ql.SvenssonFitting, 1.0, 1),
        ("QuantLib simplex, lambda 0.01", ql.SvenssonFitting, 0.01, 3),
        ("QuantLib Levenberg-Marquardt",
         lambda: ql.SvenssonFitting(ql.Array(), ql.LevenbergMarquardt()), 1.0, 5),
    ]
    rows = []
    for count in SIZES:
        terms = bond_terms(count)
        bonds, cleans = priced_bonds(terms, ctx)
        ours = common.per_call(lambda: tarnbeck_curve(bonds, ctx), 1, repeats=7)
        curve = tarnbeck_curve(bonds, ctx)
        error = max_error_bp(
            lambda days: curve._get_spot_rate(ctx, common.MARKET_DATE + dt.timedelta(days=days)))
        rows.append([f"{count} bonds", "tarnbeck NSSBondCurve", common.milliseconds(ours), "1.00",
                     f"{evaluation_budget(bonds)} evaluations*", f"{error:.5f}"])

        helpers = [ql.BondHelper(ql.QuoteHandle(ql.SimpleQuote(clean * 100.0)),
                                 common.quantlib_bond(dated, maturity, coupon, settlement_days=0))
                   for (dated, maturity, coupon), clean in zip(terms, cleans)]
        for name, make_method, simplex_lambda, repeats in quantlib_setups:
            theirs = common.per_call(lambda: quantlib_curve(helpers, make_method(), simplex_lambda),
                                     1, repeats=repeats)
            fitted = quantlib_curve(helpers, make_method(), simplex_lambda)
            error = max_error_bp(
                lambda days: fitted.zeroRate(days / 365.0, ql.Continuous).rate())
            rows.append(["", name, common.milliseconds(theirs), f"{theirs / ours:,.1f}",
                         f"{fitted.fitResults().numberOfIterations()} iterations",
                         f"{error:.5f}"])
    common.print_table(
        "NSS calibration: milliseconds per fit, ratio = time / tarnbeck time, "
        "largest zero-rate error vs the true curve (bp)",
        ["instruments", "fit", "ms", "ratio", "work", "max error bp"], rows, text_columns=2)
    print("* the smallest max_evaluations under which the tarnbeck fit succeeds\n")


if __name__ == "__main__":
    main()
