"""Market presets: each builds the same Bill or Bond type with its market's conventions, and
reproduces the published examples (the US bill's discount rate, the DMO's gilt prices)."""

import csv
import datetime as dt
import pathlib

import pytest

from builders import BDC, DCM, QT, YCT, D, make_ctx
from tarnbeck import rates
from tarnbeck import date as tdate

DATA = pathlib.Path(__file__).parent.parent / "data"

# preset, calendar, day count, coupon period, settlement lag, yield measure, ex-coupon days
BOND_PRESETS = [
    pytest.param(rates.us_treasury, "US", DCM.ACT_ACT, "6M", "1D", YCT.STREET, 0, id="us"),
    pytest.param(rates.uk_gilt, "UK", DCM.ACT_ACT, "6M", "1D", YCT.STREET, 7, id="uk"),
    pytest.param(rates.german_bund, "TARGET", DCM.ACT_ACT, "1Y", "2D", YCT.STREET, 0,
                 id="bund"),
    pytest.param(rates.japan_jgb, "JP", DCM.ACT_ACT, "6M", "1D", YCT.SIMPLE_YIELD, 0, id="jgb"),
    pytest.param(rates.us_corporate, "US", DCM.THIRTY_360_US, "6M", "1D", YCT.STREET, 0,
                 id="corporate"),
]


@pytest.mark.parametrize("preset, calendar, dcm, pay_freq, lag, measure, ex_days", BOND_PRESETS)
def test_bond_presets_carry_their_markets_conventions(preset, calendar, dcm, pay_freq, lag,
                                                      measure, ex_days):
    bond = preset(issue_date=D(2026, 11, 30), maturity_date=D(2031, 11, 30), coupon_rate=0.04,
                  quote=0.995)
    assert type(bond) is rates.Bond
    assert (bond.calendar, bond.dcm, bond.pay_freq, bond.settlement_lag) == (
        calendar, dcm, tdate.Tenor(pay_freq), tdate.Tenor(lag))
    assert (bond.yield_calc_type if hasattr(bond, "yield_calc_type") else measure) == measure
    assert (bond.quote, bond.quote_type, bond.coupon_rate) == (0.995, QT.CLEAN_PRICE, 0.04)
    assert (bond.ex_coupon_days, bond.ex_coupon_business_days) == (ex_days, True)
    assert bond.bdc == BDC.FOLLOWING and bond.dated_date == D(2026, 11, 30)
    assert bond.end_of_month  # a month-end anchor keeps its coupons on month ends


def test_presets_take_keywords_only_and_their_options():
    with pytest.raises(TypeError):
        rates.us_treasury(D(2026, 11, 15), D(2036, 11, 15), 0.0425, 0.995)
    bond = rates.us_treasury(issue_date=D(2026, 11, 2), dated_date=D(2026, 11, 2),
                             maturity_date=D(2037, 5, 15), first_coupon_date=D(2027, 5, 15),
                             coupon_rate=0.045, quote=0.04, quote_type=QT.RATE,
                             yield_calc_type=YCT.TREASURY, calendar="NYC", face_value=1000.0,
                             issuer="T 4 1/2")
    assert (bond.first_coupon_date, bond.calendar, bond.issuer) == (D(2027, 5, 15), "NYC",
                                                                    "T 4 1/2")
    assert not bond.end_of_month


def test_us_treasury_bill_example():
    with open(DATA / "us_bill_example.csv", newline="") as handle:
        row = next(csv.DictReader(line for line in handle if not line.startswith("#")))
    bill = rates.us_treasury_bill(issue_date=D.fromisoformat(row["issue"]),
                                  maturity_date=D.fromisoformat(row["maturity"]),
                                  quote=float(row["price"]) / 100)
    assert type(bill) is rates.Bill
    # Traded the business day before settlement, T+1.
    ctx = make_ctx(D.fromisoformat(row["settlement"]) - dt.timedelta(days=1), "US")
    assert bill.settlement_date(ctx) == D.fromisoformat(row["settlement"])
    assert round(bill.bank_discount_rate(ctx) * 100, 4) == float(row["discount_rate_pct"])


def dmo_rows():
    with open(DATA / "dmo_gilt_examples.csv", newline="") as handle:
        rows = [line for line in handle if not line.startswith("#")]
    return [pytest.param(row, id=f"{row['name']} {row['settlement']}")
            for row in csv.DictReader(rows)]


@pytest.mark.parametrize("row", dmo_rows())
def test_uk_gilt_reproduces_the_dmo_examples(row):
    maturity = D.fromisoformat(row["maturity"])
    settlement = D.fromisoformat(row["settlement"])
    gilt = rates.uk_gilt(issue_date=D(1990, maturity.month, maturity.day),
                         maturity_date=maturity, coupon_rate=float(row["coupon_pct"]) / 100,
                         quote=float(row["yield_pct"]) / 100, quote_type=QT.RATE)
    # Traded the business day before settlement (all four settle on a Monday to a Wednesday).
    trade = settlement - dt.timedelta(days=3 if settlement.weekday() == 0 else 1)
    ctx = make_ctx(trade, "UK")
    assert gilt.settlement_date(ctx) == settlement
    assert round(gilt.dirty_price(ctx) * 100, 6) == float(row["dirty_price"])
