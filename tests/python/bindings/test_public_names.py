"""Public names: each is the very callable of the raw underscore operation it stands for (one
function object under two names), and each property reads through the raw accessor."""

import datetime

import pytest
from builders import (CURVE_DATE, D, curve_context, exact_market, make_bill, make_bond, make_ctx,
                      nss_curve)

from tarnbeck import rates

MODEL = rates.NielsonSiegelSvenssonModel(0.04, -0.01, 0.005, 0.002, 1.5, 8.0)


def bill_and_context():
    return make_bill(), make_ctx(D(2024, 1, 2), "CAL")


def bond_and_context():
    return make_bond(quote=0.99), make_ctx(D(2021, 3, 1), "CAL")


def curve_and_context():
    return nss_curve(exact_market(MODEL)), curve_context()


def model_and_nothing():
    return rates.NielsonSiegelSvenssonModel(0.04, -0.01, 0.005, 0.002, 1.5, 8.0), None


SOON = CURVE_DATE + datetime.timedelta(days=400)
LATER = CURVE_DATE + datetime.timedelta(days=4000)

# (class, public name, raw name, how to build an instance and context, arguments after self)
# An argument "ctx" stands for the context the builder gives.
METHODS = [
    (rates.DebtInstrument, "schedule", "_schedule", bond_and_context, ("ctx",)),
    (rates.DebtInstrument, "flows", "_flows", bill_and_context, ("ctx",)),
    (rates.DebtInstrument, "settlement_date", "_get_settlement_date", bond_and_context, ("ctx",)),
    (rates.DebtInstrument, "set_quote", "_set_quote", bond_and_context,
     (0.98, rates.QuoteType.CLEAN_PRICE)),
    (rates.Bill, "price", "_price", bill_and_context, ("ctx",)),
    (rates.Bond, "accrued_interest", "_accrued_interests", bond_and_context, ("ctx",)),
    (rates.Bond, "dirty_price", "_dirty_price", bond_and_context, ("ctx",)),
    (rates.Bond, "clean_price", "_clean_price", bond_and_context, ("ctx",)),
    (rates.Bond, "yield_", "_yield", bond_and_context, ("ctx",)),
    (rates.YieldCurve, "spot_rate", "_get_spot_rate", curve_and_context, ("ctx", LATER)),
    (rates.YieldCurve, "discount_factor", "_get_df", curve_and_context, ("ctx", LATER)),
    (rates.YieldCurve, "forward_rate", "_get_fwd", curve_and_context, ("ctx", SOON, LATER)),
    (rates.YieldCurve, "set_quotes", "_set_quotes", curve_and_context,
     ([(0.99, rates.QuoteType.PRICE)],)),
    (rates.NielsonSiegelSvenssonModel, "spot_rate", "_spot_rate", model_and_nothing, (7.5,)),
    (rates.NielsonSiegelSvenssonModel, "df", "_df", model_and_nothing,
     (7.5, rates.DiscountingType.SIMPLE)),
]

# (class, property, raw accessor, how to build an instance)
PROPERTIES = [
    *[(rates.DebtInstrument, name, f"_get_{name}", builder)
      for name in ("issuer", "currency", "issue_date", "maturity_date", "bdc", "dcm", "calendar",
                   "quote", "quote_type", "settlement_lag")
      for builder in (bill_and_context, bond_and_context)],
    *[(rates.Bond, name, f"_get_{name}", bond_and_context)
      for name in ("dated_date", "coupon_rate", "pay_freq", "end_of_month", "first_coupon_date")],
]


def method_id(row):
    return f"{row[0].__name__}.{row[1]}"


@pytest.mark.parametrize("cls, public, raw, build, arguments", METHODS,
                         ids=[method_id(row) for row in METHODS])
def test_public_method_is_the_raw_operation(cls, public, raw, build, arguments):
    assert getattr(cls, public) is getattr(cls, raw)
    # The same class-dictionary entry, so both bind to an instance the same way.
    assert cls.__dict__[public] is cls.__dict__[raw]
    instance, ctx = build()
    values = [ctx if argument == "ctx" else argument for argument in arguments]
    assert getattr(instance, public)(*values) == getattr(instance, raw)(*values)


@pytest.mark.parametrize("cls, name, accessor, build", PROPERTIES,
                         ids=[f"{row[3].__name__.split('_')[0]}.{row[1]}" for row in PROPERTIES])
def test_property_reads_through_the_raw_accessor(cls, name, accessor, build):
    prop = cls.__dict__[name]
    assert isinstance(prop, property)
    assert prop.fget is getattr(cls, accessor)
    assert prop.fset is None
    instance, _ = build()
    assert getattr(instance, name) == getattr(instance, accessor)()
    with pytest.raises(AttributeError):
        setattr(instance, name, getattr(instance, name))


def test_a_bill_discount_rate_has_no_public_twin():
    # For a price quote it is a money-market yield, not a discount rate: the public measures are
    # named for what they are, and none of them is the raw call.
    assert "discount_rate" not in dir(rates.Bill)
    public = [getattr(rates.Bill, name) for name in dir(rates.Bill) if name[0] != "_"]
    assert rates.Bill._discount_rate not in public


def test_public_names_fail_as_the_raw_ones():
    bond, ctx = bond_and_context()
    bond.set_quote(float("nan"), rates.QuoteType.CLEAN_PRICE)
    with pytest.raises(RuntimeError) as public:
        bond.yield_(ctx)
    with pytest.raises(RuntimeError) as raw:
        bond._yield(ctx)
    assert str(public.value) == str(raw.value)
