"""Ex-coupon periods against QuantLib's `FixedRateBond(..., exCouponPeriod, exCouponCalendar)`
and the UK Debt Management Office's worked gilt examples.

Gilt-style bonds: semiannual, ACT/ACT (ICMA), going ex seven business days before each coupon
on a calendar with a Saturday-Sunday weekend and a few holidays (QuantLib's `BespokeCalendar`
holds the same days). Coupons are paid on their coupon dates here and in QuantLib (no payment
roll), so that the street discounting of both runs over the same periods and the ex-coupon
date counts back from the same day. Here a settlement on the record date, seven business days
before the payment, still receives the coupon, as the DMO's examples settle; QuantLib counts a
settlement on its ex-coupon date as ex, so it is given a period one day shorter: its ex-coupon
date is the business (or calendar) day after the record date.
"""

import calendar
import csv
import datetime as dt
import pathlib
import pickle
import random
import re

import pytest

import builders
from builders import BDC, DCM, QT, YCT, D, make_ctx
from tarnbeck import date as tdate
from tarnbeck import rates

ql = builders.optional("QuantLib")
pytestmark = pytest.mark.usefixtures("ql_evaluation_date")

DATA = pathlib.Path(__file__).parent.parent / "data"
PRICE_TOLERANCE = 1e-12
YIELD_TOLERANCE = 1e-9
GILT_EX_DAYS = 7
CAL = "UKLIKE"
# Holidays on and around coupon dates, so that ex-coupon dates fall on, before and after them.
HOLIDAYS = sorted({D(year, month, day) for year in range(2015, 2046)
                   for month, day in ((6, 7), (12, 7), (6, 1), (12, 2), (3, 15), (9, 15))})


def to_ql(day):
    return ql.Date(day.day, day.month, day.year)


@pytest.fixture(scope="module")
def calendars():
    ours = tdate.HolidayCalendar(CAL, HOLIDAYS)
    theirs = ql.BespokeCalendar(CAL)
    theirs.addWeekend(ql.Saturday)
    theirs.addWeekend(ql.Sunday)
    for day in HOLIDAYS:
        theirs.addHoliday(to_ql(day))
    return ours, theirs


def gilt(dated, maturity, coupon, quote, quote_type, *, ex_days=GILT_EX_DAYS, business=True,
         measure=YCT.STREET):
    return rates.Bond("UKT", "GBP", dated, dated, maturity, BDC.NO_ADJ, DCM.ACT_ACT, CAL, quote,
                      coupon, quote_type, 1.0, tdate.Tenor("0D"), tdate.Tenor("6M"), measure,
                      ex_coupon_days=ex_days, ex_coupon_business_days=business)


def draw(rng, count):
    """Gilt-style bonds settling within two weeks either side of a coupon's ex-coupon date."""
    cases = []
    for _ in range(count):
        day = rng.choice([7, 15, 22])
        year, month = rng.randint(2015, 2030), rng.randint(1, 6)
        dated = D(year, month, day)
        maturity = D(year + rng.randint(2, 15), month, day)
        coupon_index = rng.randint(1, 2 * (maturity.year - year) - 1)
        month_index = month - 1 + 6 * coupon_index
        coupon_date = D(year + month_index // 12, month_index % 12 + 1, day)
        settlement = coupon_date - dt.timedelta(days=rng.randint(-3, 16))
        business = rng.random() < 0.8
        cases.append((dated, maturity, coupon_date, settlement, rng.randint(1, 64) / 800,
                      rng.uniform(0.001, 0.09), business))
    return cases


CASES = draw(random.Random(11), 300)


class Pair:
    def __init__(self, case, calendars):
        (dated, maturity, self.coupon_date, settlement, coupon, self.yield_rate,
         business) = case
        ours, theirs = calendars
        self.name = f"{coupon:.3%} {dated}..{maturity} on {settlement} ({business})"
        self.bond = gilt(dated, maturity, coupon, self.yield_rate, QT.RATE, business=business)
        self.ctx = make_ctx(settlement, calendars={CAL: ours})
        self.settlement = self.bond.settlement_date(self.ctx)
        schedule = ql.Schedule(to_ql(dated), to_ql(maturity), ql.Period(6, ql.Months),
                               ql.NullCalendar(), ql.Unadjusted, ql.Unadjusted,
                               ql.DateGeneration.Forward, False)
        self.day_count = ql.ActualActual(ql.ActualActual.ISMA)
        self.ql_bond = ql.FixedRateBond(
            0, 100.0, schedule, [coupon], self.day_count, ql.Unadjusted, 100.0, to_ql(dated),
            ql.NullCalendar(), ql.Period(GILT_EX_DAYS - 1, ql.Days),
            theirs if business else ql.NullCalendar(), ql.Unadjusted, False)
        ql.Settings.instance().evaluationDate = to_ql(self.settlement)
        remaining = [flow for flow in self.ql_bond.cashflows()
                     if ql.as_fixed_rate_coupon(flow) is not None
                     and flow.date() > to_ql(self.settlement)]
        compounding = ql.SimpleThenCompounded if len(remaining) == 1 else ql.Compounded
        self.rate = ql.InterestRate(self.yield_rate, self.day_count, compounding, ql.Semiannual)
        self.compounding = compounding

    def ql_accrued(self):
        return ql.BondFunctions.accruedAmount(self.ql_bond, to_ql(self.settlement)) / 100

    def ql_dirty(self):
        return (ql.BondFunctions.cleanPrice(self.ql_bond, self.rate, to_ql(self.settlement))
                / 100 + self.ql_accrued())

    def ql_yield(self, clean):
        return ql.BondFunctions.bondYield(
            self.ql_bond, ql.BondPrice(clean * 100, ql.BondPrice.Clean), self.day_count,
            self.compounding, ql.Semiannual, to_ql(self.settlement), 1e-14, 1000, 0.05)

    def ex(self):
        return self.bond.accrued_interest(self.ctx) < 0


@pytest.fixture(scope="module")
def pairs(calendars):
    return [Pair(case, calendars) for case in CASES]


def test_the_cases_straddle_ex_coupon_dates(pairs):
    ex = sum(pair.ex() for pair in pairs)
    assert 60 < ex < 240


def test_accrued_interest_matches_quantlib(pairs):
    errors = {pair.name: (pair.bond.accrued_interest(pair.ctx), pair.ql_accrued())
              for pair in pairs}
    assert {name: values for name, values in errors.items()
            if abs(values[0] - values[1]) > PRICE_TOLERANCE} == {}


def test_dirty_price_from_a_yield_matches_quantlib(pairs):
    errors = {pair.name: (pair.bond.dirty_price(pair.ctx), pair.ql_dirty()) for pair in pairs}
    assert {name: values for name, values in errors.items()
            if abs(values[0] - values[1]) > PRICE_TOLERANCE} == {}


def test_yield_from_a_clean_price_matches_quantlib(pairs):
    mismatches = {}
    for pair in pairs:
        clean = pair.bond.clean_price(pair.ctx)
        bond = gilt(pair.bond.dated_date, pair.bond.maturity_date, pair.bond.coupon_rate, clean,
                    QT.CLEAN_PRICE, business=pair.bond.ex_coupon_business_days)
        ours, theirs = bond.yield_(pair.ctx), pair.ql_yield(clean)
        # The solver stops within 1e-9 of price: within 1e-9 of yield where the price moves at
        # least one for one with it.
        slope = pair.bond.dv01(pair.ctx) * 1e4
        if abs(ours - theirs) > YIELD_TOLERANCE * max(1.0, 1.0 / slope):
            mismatches[pair.name] = (ours, theirs)
    assert mismatches == {}


def test_ex_coupon_flows_leave_out_the_next_coupon(pairs):
    for pair in pairs:
        flows = pair.bond.flows(pair.ctx)
        rows = pair.bond.schedule(pair.ctx)
        if pair.ex() and len(rows) > 1:
            assert [flow[0] for flow in flows] == [row[4] for row in rows[1:]]
        else:
            assert len(flows) == len(rows)
        assert all(flow[2] > 0 for flow in flows)


# Settlement around the 7 December 2026 coupon of a gilt whose record date is seven business
# days before it (26 November, a Thursday): on the record date and after it.
BOUNDARY = [
    pytest.param(D(2026, 11, 25), False, id="day-before-record-date"),
    pytest.param(D(2026, 11, 26), False, id="on-record-date"),
    pytest.param(D(2026, 11, 27), True, id="day-after-record-date"),
    pytest.param(D(2026, 12, 4), True, id="last-business-day-before-coupon"),
    pytest.param(D(2026, 12, 7), False, id="coupon-date"),
]


@pytest.mark.parametrize("settlement, ex", BOUNDARY)
def test_ex_after_the_record_date(settlement, ex):
    bond = gilt(D(2007, 12, 7), D(2027, 12, 7), 0.0425, 1.0, QT.CLEAN_PRICE)
    ctx = make_ctx(settlement, CAL)
    assert (bond.accrued_interest(ctx) < 0) == ex


def test_issue_example_gilt_settling_ex_dividend():
    # The 4 1/4 % gilt of 7 December 2027 settling 1 December 2026: accrued interest -0.069672
    # per 100 (six days of interest back to the buyer), and a yield of 4.2508 % at a clean
    # price of 100, as QuantLib gives.
    bond = gilt(D(2007, 12, 7), D(2027, 12, 7), 0.0425, 1.0, QT.CLEAN_PRICE)
    ctx = make_ctx(D(2026, 12, 1), CAL)
    assert round(bond.accrued_interest(ctx) * 100, 6) == -0.069672
    assert round(bond.yield_(ctx) * 100, 4) == 4.2508
    cum = gilt(D(2007, 12, 7), D(2027, 12, 7), 0.0425, 1.0, QT.CLEAN_PRICE, ex_days=0)
    assert round(cum.accrued_interest(ctx) * 100, 6) == 2.055328


def dmo_examples():
    with open(DATA / "dmo_gilt_examples.csv", newline="") as handle:
        rows = [line for line in handle if not line.startswith("#")]
    for row in csv.DictReader(rows):
        yield pytest.param(row, id=f"{row['name']} {row['settlement']}")


@pytest.mark.parametrize("row", list(dmo_examples()))
def test_dmo_worked_examples_to_their_published_digits(row):
    # All four settle cum-dividend; 17 May 1999 is the record date of the 26 May coupon itself.
    maturity = D.fromisoformat(row["maturity"])
    dated = D(1990, maturity.month, maturity.day)  # on the coupon cycle, long before
    bond = gilt(dated, maturity, float(row["coupon_pct"]) / 100,
                float(row["yield_pct"]) / 100, QT.RATE)
    ctx = make_ctx(D.fromisoformat(row["settlement"]), CAL)
    assert bond.accrued_interest(ctx) > 0
    assert round(bond.dirty_price(ctx) * 100, 6) == float(row["dirty_price"])


@pytest.mark.parametrize("row", list(dmo_examples()))
def test_dmo_examples_ex_dividend_lose_the_next_coupon(row):
    # The same gilts settling two business days after their next ex-dividend date: the dirty
    # price at the same yield is the cum-dividend one less the next coupon, both discounted
    # to settlement over the same fraction of a period.
    maturity = D.fromisoformat(row["maturity"])
    dated = D(1990, maturity.month, maturity.day)
    coupon = float(row["coupon_pct"]) / 100
    yield_rate = float(row["yield_pct"]) / 100
    ex = gilt(dated, maturity, coupon, yield_rate, QT.RATE)
    cum = gilt(dated, maturity, coupon, yield_rate, QT.RATE, ex_days=0)
    settlement = D.fromisoformat(row["settlement"])
    next_coupon = next(r[1] for r in cum.schedule(make_ctx(settlement, CAL)))
    late = next_coupon - dt.timedelta(days=6)
    while late.weekday() >= 5:
        late -= dt.timedelta(days=1)
    ctx = make_ctx(late, CAL)
    fraction = cum.schedule(ctx)[0][3] * 2
    expected = cum.dirty_price(ctx) - coupon / 2 * (1 + yield_rate / 2) ** -fraction
    assert ex.accrued_interest(ctx) < 0
    assert ex.dirty_price(ctx) == pytest.approx(expected, abs=1e-14)


@pytest.mark.parametrize(
    "options, error, message",
    [
        pytest.param({"ex_coupon_days": -1}, ValueError,
                     "ex_coupon_days must not be negative, not -1", id="negative"),
        pytest.param({"ex_coupon_business_days": 1}, TypeError, None, id="int-for-bool"),
    ],
)
def test_bad_ex_coupon_options(options, error, message):
    with pytest.raises(error, match=None if message is None else re.escape(message)):
        rates.Bond(*builders.bond_arguments(), **options)


def test_pickles_carry_the_ex_coupon_terms():
    bond = gilt(D(2007, 12, 7), D(2027, 12, 7), 0.0425, 1.0, QT.CLEAN_PRICE, ex_days=10,
                business=False)
    back = pickle.loads(pickle.dumps(bond))
    assert (back.ex_coupon_days, back.ex_coupon_business_days) == (10, False)
    ctx = make_ctx(D(2026, 11, 30), CAL)
    assert back.accrued_interest(ctx) == bond.accrued_interest(ctx) < 0
    assert back.__reduce__()[2] == bond.__reduce__()[2]


def test_risk_of_ex_coupon_bonds_matches_quantlib(pairs):
    # Durations and convexity are taken on the same price function as the yield, the next
    # coupon left out: QuantLib's BondFunctions agree where it compounds every step (more than
    # one coupon left).
    mismatches = {}
    for pair in pairs:
        if pair.compounding != ql.Compounded or not pair.ex():
            continue
        settlement = to_ql(pair.settlement)
        theirs = (ql.BondFunctions.duration(pair.ql_bond, pair.rate, ql.Duration.Modified,
                                            settlement),
                  ql.BondFunctions.convexity(pair.ql_bond, pair.rate, settlement))
        ours = (pair.bond.modified_duration(pair.ctx), pair.bond.convexity(pair.ctx))
        if ours != pytest.approx(theirs, rel=1e-10):
            mismatches[pair.name] = (ours, theirs)
    assert mismatches == {}
