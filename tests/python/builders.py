"""Builders shared by the tests: a context, a bill, a bond and a reference NSS spot rate.

Each builder has the reference terms as defaults and takes any of them as a keyword, so a test
names only what it varies."""

import datetime
import math

from tarnbeck import core, rates
from tarnbeck import date as tdate

D = datetime.date
CAL = "CAL"

# The reference bill: issued 3 October 2023, due on a Monday 90 days after 2 January 2024.
BILL_ISSUE = D(2023, 10, 3)
BILL_MATURITY = D(2024, 4, 1)
# The reference bond: 5% semi-annual over three years, rolling on 15 January (a Saturday in
# 2022, a Sunday in 2023) and 15 July.
BOND_DATED = D(2020, 1, 15)
BOND_MATURITY = D(2023, 1, 15)
BOND_COUPON = 0.05
FACE = 100.0

# Enough evaluations for every fit the tests run; only curve fits read the limit.
MAX_EVALUATIONS = 10_000
TOLERANCE = 1e-6


def make_ctx(market_date, *calendar_names, max_evaluations=MAX_EVALUATIONS, tolerance=TOLERANCE):
    """A context holding a default (Saturday-Sunday, no holidays) calendar under each name given."""
    ctx = core.EvaluationContext(market_date, core.CalibrationConfig(max_evaluations, tolerance))
    if calendar_names:
        ctx.set_calendars({name: tdate.HolidayCalendar() for name in calendar_names})
    return ctx


def bill_arguments(
    *,
    issuer="TREASURY",
    currency="EUR",
    issue=BILL_ISSUE,
    maturity=BILL_MATURITY,
    bdc=tdate.BDC.FOLLOWING,
    dcm=tdate.DCM.ACT_360,
    calendar=CAL,
    quote=0.05,
    quote_type=rates.QuoteType.RATE,
    face=FACE,
    lag="0D",
):
    """The constructor arguments of a discount bill, in order; the reference bill is quoted at a
    5% discount rate."""
    return (issuer, currency, issue, maturity, bdc, dcm, calendar, quote, quote_type, face,
            tdate.Tenor(lag))


def make_bill(**terms):
    """A discount bill: the reference one, with any of `bill_arguments`' terms overridden."""
    return rates.Bill(*bill_arguments(**terms))


def bond_arguments(
    *,
    issuer="TREASURY",
    currency="EUR",
    dated=BOND_DATED,
    maturity=BOND_MATURITY,
    issue=None,
    bdc=tdate.BDC.FOLLOWING,
    dcm=tdate.DCM.ACT_360,
    calendar=CAL,
    quote=1.0,
    coupon=BOND_COUPON,
    quote_type=rates.QuoteType.CLEAN_PRICE,
    face=FACE,
    lag="0D",
    pay_freq="6M",
    yield_calc_type=rates.YieldCalcType.STREET,
):
    """The constructor arguments of a fixed-coupon bond, in order, issued on its dated date
    unless `issue` says otherwise; the reference bond is quoted at par clean."""
    return (issuer, currency, dated if issue is None else issue, dated, maturity, bdc, dcm,
            calendar, quote, coupon, quote_type, face, tdate.Tenor(lag), tdate.Tenor(pay_freq),
            yield_calc_type)


def make_bond(**terms):
    """A fixed-coupon bond: the reference one, with any of `bond_arguments`' terms overridden."""
    return rates.Bond(*bond_arguments(**terms))


def replaced(arguments, position, value):
    """`arguments` as a list, with the one at `position` replaced by `value`."""
    return [*arguments[:position], value, *arguments[position + 1:]]


def nss_spot_rate(params, t):
    """The Nelson-Siegel-Svensson spot rate at `t` years (t > 0), written out term by term and
    summed in the model's own grouping, so that it agrees with the model to the last bit."""
    beta0, beta1, beta2, beta3, tau1, tau2 = params
    x1 = t / tau1
    x2 = t / tau2
    e1 = math.exp(-x1)
    e2 = math.exp(-x2)
    slope = (1 - e1) / x1
    curvature = slope - e1
    second_curvature = (1 - e2) / x2 - e2
    return ((beta0 + beta1 * slope) + beta2 * curvature) + beta3 * second_curvature
