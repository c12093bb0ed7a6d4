"""A curve holds the very instrument objects it converted, however its argument made them."""

import datetime
import gc
import re
import weakref

import pytest

from tarnbeck import rates
from tarnbeck import date as tdate

from builders import CAL, CURVE_DATE, make_bond, make_ctx

DIRTY = rates.QuoteType.DIRTY_PRICE
NO_MATCH = "incompatible constructor arguments"


def nth_bond(i):
    """The i-th of a ladder of 3% bonds maturing a year apart, quoted dirty below par."""
    dated = datetime.date(2024, 3, 15)
    return make_bond(dated=dated, maturity=dated.replace(year=2025 + i), coupon=0.03,
                     quote=1.0 - 0.01 * i, quote_type=DIRTY, face=1.0)


class Fresh:
    """A sequence whose __getitem__ builds a new bond each time; it keeps weak references to
    what it made, to see which of them live."""

    def __init__(self, count=8):
        self.count = count
        self.made = []

    def __len__(self):
        return self.count

    def __getitem__(self, i):
        if i >= self.count:
            raise IndexError(i)
        bond = nth_bond(i)
        self.made.append(weakref.ref(bond))
        return bond


def build(instruments):
    return rates.NSSBondCurve("c", CURVE_DATE,
                              rates.NielsonSiegelSvenssonModel(0.03, -0.01, 0.01, 0.01, 1.0, 5.0),
                              tdate.DCM.ACT_365F, instruments, rates.DiscountingType.CONTINUOUS)


def test_curve_holds_elements_a_sequence_builds_on_demand():
    fresh = Fresh()
    curve = build(fresh)
    gc.collect()
    # Nothing but the curve holds them; each converted element must be alive and in use.
    held = [ref() for ref in fresh.made]
    assert all(bond is not None for bond in held)
    quotes = [(0.9 + 0.01 * i, DIRTY) for i in range(len(held))]
    curve._set_quotes(quotes)
    assert [(bond._get_quote(), bond._get_quote_type()) for bond in held] == quotes
    curve._get_spot_rate(make_ctx(CURVE_DATE, CAL), datetime.date(2026, 6, 3))
    del held, curve
    gc.collect()
    assert all(ref() is None for ref in fresh.made)


def test_curve_from_on_demand_sequence_fits_like_one_from_a_list():
    ctx = make_ctx(CURVE_DATE, CAL)
    query = datetime.date(2030, 6, 3)
    from_list = build([nth_bond(i) for i in range(8)])._get_spot_rate(ctx, query)
    assert build(Fresh())._get_spot_rate(ctx, query) == from_list


def test_failed_conversion_keeps_nothing():
    made = []

    class HalfBad(Fresh):
        def __getitem__(self, i):
            if i == 3:
                return "not an instrument"
            bond = super().__getitem__(i)
            made.append(weakref.ref(bond))
            return bond

    with pytest.raises(TypeError, match=re.escape(NO_MATCH)):
        build(HalfBad())
    gc.collect()
    assert made and all(ref() is None for ref in made)


@pytest.mark.parametrize(
    "instruments",
    [pytest.param((nth_bond(i) for i in range(8)), id="generator"),
     pytest.param(iter([nth_bond(0)]), id="iterator")],
)
def test_iterators_are_not_sequences(instruments):
    with pytest.raises(TypeError, match=re.escape(NO_MATCH)):
        build(instruments)
