"""Reasons under the module's fixed messages: a refused constructor argument or date array
keeps pybind11's TypeError and gains a note (PEP 678) that names the argument at fault; the
solver's and the fit's notes are tested beside the solver and the fit."""

import numpy as np
import pytest

from builders import (CURVE_DATE, NEUTRAL, NSS, bill_arguments, bond_arguments, curve_context,
                      exact_market, make_bond, nss_curve, replaced)
from tarnbeck import rates
from tarnbeck import date as tdate

BILL_NAMES = ("issuer", "currency", "issue_date", "maturity_date", "bdc", "dcm", "calendar",
              "quote", "quote_type", "face_value", "settlement_lag")
BOND_NAMES = ("issuer", "currency", "issue_date", "dated_date", "maturity_date", "bdc", "dcm",
              "calendar", "quote", "coupon_rate", "quote_type", "face_value", "settlement_lag",
              "pay_freq", "yield_calc_type")


def refusal(call):
    with pytest.raises(TypeError) as raised:
        call()
    error = raised.value
    assert str(error).startswith("__init__(): incompatible constructor arguments.")
    return error, getattr(error, "__notes__", [])


@pytest.mark.parametrize(
    "cls, arguments, names, position, wrong, shown, expected",
    [
        pytest.param(rates.Bond, bond_arguments(), BOND_NAMES, 9, "0.05", "'0.05' (str)", "float",
                     id="bond-coupon-as-string"),
        pytest.param(rates.Bond, bond_arguments(), BOND_NAMES, 3, "2020-01-15",
                     "'2020-01-15' (str)", "datetime.date", id="bond-dated-as-string"),
        pytest.param(rates.Bond, bond_arguments(), BOND_NAMES, 10, 3, "3 (int)",
                     "tarnbeck.rates.QuoteType", id="bond-int-for-quote-type"),
        pytest.param(rates.Bond, bond_arguments(), BOND_NAMES, 0, None, "None (NoneType)", "str",
                     id="bond-none-for-issuer"),
        pytest.param(rates.Bill, bill_arguments(), BILL_NAMES, 10, "0D", "'0D' (str)",
                     "tarnbeck.date.Tenor", id="bill-string-for-tenor"),
        pytest.param(rates.Bill, bill_arguments(), BILL_NAMES, 7, None, "None (NoneType)", "float",
                     id="bill-none-for-quote"),
    ],
)
def test_a_refused_argument_is_named_by_position_and_name(cls, arguments, names, position, wrong,
                                                          shown, expected):
    error, notes = refusal(lambda: cls(*replaced(arguments, position, wrong)))
    assert notes == [f"argument {position + 1} ({names[position]}) is {shown}; "
                     f"expected {expected}"]


@pytest.mark.parametrize("position", range(len(BOND_NAMES)))
def test_none_in_any_position_of_a_bond_is_named(position):
    _, notes = refusal(lambda: rates.Bond(*replaced(bond_arguments(), position, None)))
    assert len(notes) == 1
    assert notes[0].startswith(f"argument {position + 1} ({BOND_NAMES[position]}) is None")


@pytest.mark.parametrize(
    "arguments, keywords, note",
    [
        pytest.param(bond_arguments()[:14], {}, "argument 15 (yield_calc_type) is missing: "
                     "Bond() takes 15 positional arguments (" + ", ".join(BOND_NAMES) + ")",
                     id="missing-last"),
        pytest.param(bond_arguments() + (False,), {}, "Bond() takes 15 positional arguments, and "
                     "16 were given (" + ", ".join(BOND_NAMES) + ")", id="one-too-many"),
        pytest.param(bond_arguments(), {"end_of_month": 1}, "keyword argument end_of_month is 1 "
                     "(int); expected bool", id="int-for-end-of-month"),
        pytest.param(bond_arguments(), {"first_coupon_date": "2020-07-15"},
                     "keyword argument first_coupon_date is '2020-07-15' (str); expected "
                     "Optional[datetime.date]", id="string-for-first-coupon-date"),
        pytest.param(bond_arguments(), {"endofmonth": True}, "no argument is named 'endofmonth'; "
                     "the arguments are " + ", ".join(BOND_NAMES) +
                     ", end_of_month, first_coupon_date, ex_coupon_days, ex_coupon_business_days",
                     id="misspelt-keyword"),
        pytest.param(bond_arguments()[:14], {"yield_calc_type": rates.YieldCalcType.STREET},
                     "yield_calc_type is positional-only: give it as argument 15",
                     id="positional-by-keyword"),
    ],
)
def test_a_refused_call_names_what_is_missing_extra_or_misspelt(arguments, keywords, note):
    _, notes = refusal(lambda: rates.Bond(*arguments, **keywords))
    assert notes == [note]


def test_curve_and_model_constructors_name_the_argument_too():
    _, notes = refusal(lambda: rates.NSSBondCurve("c", CURVE_DATE, NSS(*NEUTRAL), tdate.DCM.ACT_365F,
                                                  [make_bond(), "bond"],
                                                  rates.DiscountingType.CONTINUOUS))
    assert notes[0].startswith("argument 5 (instruments) is [<Bond ")
    _, notes = refusal(lambda: NSS(0.03, -0.01, 0.0, 0.0, "1", 5.0))
    assert notes == ["argument 5 (tau1) is '1' (str); expected float"]


def test_the_signature_and_text_are_the_constructors():
    doc = rates.Bond.__init__.__doc__
    assert doc.startswith("__init__(self: tarnbeck.rates.Bond, issuer: str, currency: str, ")
    assert "*args" not in doc


def test_a_subclass_still_builds_through_the_checked_constructor():
    class Tagged(rates.Bond):
        def __init__(self, *arguments):
            super().__init__(*arguments)
            self.tag = "mine"

    bond = Tagged(*bond_arguments())
    assert bond.tag == "mine" and bond.coupon_rate == 0.05
    _, notes = refusal(lambda: Tagged(*replaced(bond_arguments(), 9, "x")))
    assert notes[0].startswith("argument 10 (coupon_rate) is 'x' (str)")


# ---------------------------------------------------------------------------------------------
# Date arrays the curve's array queries refuse


@pytest.fixture(scope="module")
def fitted():
    curve = nss_curve(exact_market(NSS(0.042, -0.018, 0.025, -0.01, 1.4, 9.0)), seed=NEUTRAL)
    return curve, curve_context()


CONVERT = ('array: dates are read from whole days (units D, W, M or Y), so that no time of day '
           'is dropped unseen; convert with .astype("datetime64[D]"), which drops it')


@pytest.mark.parametrize(
    "query, dates, note",
    [
        pytest.param("zero_rates", np.array(["2030-01-02"], dtype="datetime64[ns]"),
                     f"argument 2 (dates) is a datetime64[ns] {CONVERT}", id="zero-rates-ns"),
        pytest.param("discount_factors", np.array(["2030-01-02T10"], dtype="datetime64[h]"),
                     f"argument 2 (dates) is a datetime64[h] {CONVERT}", id="dfs-hours"),
        pytest.param("zero_rates", np.array(["2030-01-02", "NaT"], dtype="datetime64[D]"),
                     "argument 2 (dates) holds NaT at position 1: every element must be a date",
                     id="nat"),
    ],
)
def test_a_refused_date_array_names_its_unit_and_the_conversion(fitted, query, dates, note):
    curve, ctx = fitted
    with pytest.raises(TypeError, match="incompatible function arguments") as raised:
        getattr(curve, query)(ctx, dates)
    assert raised.value.__notes__ == [note]
    # The conversion the note names is the one that works.
    if "astype" in note:
        assert len(getattr(curve, query)(ctx, dates.astype("datetime64[D]"))) == 1


def test_forward_rates_name_the_array_at_fault(fitted):
    curve, ctx = fitted
    starts = np.array(["2030-01-02"], dtype="datetime64[D]")
    with pytest.raises(TypeError) as raised:
        curve.forward_rates(ctx, starts, starts.astype("datetime64[ms]"))
    assert raised.value.__notes__[0].startswith("argument 3 (ends) is a datetime64[ms] array")


def test_other_type_errors_of_the_queries_get_no_note(fitted):
    curve, ctx = fitted
    with pytest.raises(TypeError) as raised:
        curve.zero_rates(ctx, "2030-01-02")
    assert not hasattr(raised.value, "__notes__")
