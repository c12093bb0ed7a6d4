"""Inputs almost surely given in per cent: a price quote above 10 (1,000 % of face value) or a
coupon rate above 1 (100 %) warn with a RuntimeWarning that names the unit and the likely
intended value; what is computed does not change."""

import pickle
import warnings

import pytest

from builders import (BILL_ISSUE, BILL_MATURITY, BOND_DATED, BOND_MATURITY, CAL, D, QT,
                      bill_arguments, bond_arguments, exact_market, make_ctx, nss_curve, NSS,
                      NEUTRAL)
from tarnbeck import rates

PRICE_99_5 = ("price quote 99.5 is read as a fraction of face value (1.0 is par), that is 9950 % "
              "of face; a price in per cent of face is given divided by 100 (99.5 -> 0.995)")
COUPON_4_25 = ("coupon rate 4.25 is read as an annual decimal fraction (0.05 is 5 %), that is "
               "425 %; a rate in per cent is given divided by 100 (4.25 -> 0.0425)")


def built_warning_free(make):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        return make()


@pytest.mark.parametrize(
    "make, message",
    [
        pytest.param(lambda: rates.Bond(*bond_arguments(quote=99.5, quote_type=QT.CLEAN_PRICE)),
                     PRICE_99_5, id="bond-clean-price"),
        pytest.param(lambda: rates.Bond(*bond_arguments(quote=99.5, quote_type=QT.DIRTY_PRICE)),
                     PRICE_99_5, id="bond-dirty-price"),
        pytest.param(lambda: rates.Bond(*bond_arguments(coupon=4.25)), COUPON_4_25,
                     id="bond-coupon"),
        pytest.param(lambda: rates.Bill(*bill_arguments(quote=99.5, quote_type=QT.PRICE)),
                     PRICE_99_5, id="bill-price"),
        # The market presets build the same types, and warn as their constructors do.
        pytest.param(lambda: rates.us_treasury(issue_date=BOND_DATED, maturity_date=BOND_MATURITY,
                                               coupon_rate=0.05, quote=99.5, calendar=CAL),
                     PRICE_99_5, id="preset-bond-price"),
        pytest.param(lambda: rates.us_corporate(issue_date=BOND_DATED, maturity_date=BOND_MATURITY,
                                                coupon_rate=4.25, quote=1.0, calendar=CAL),
                     COUPON_4_25, id="preset-bond-coupon"),
        pytest.param(lambda: rates.us_treasury_bill(issue_date=BILL_ISSUE,
                                                    maturity_date=BILL_MATURITY, quote=99.5,
                                                    calendar=CAL),
                     PRICE_99_5, id="preset-bill-price"),
    ],
)
def test_a_percent_input_warns_and_computes_as_before(make, message):
    with pytest.warns(RuntimeWarning) as caught:
        instrument = make()
    assert [str(w.message) for w in caught] == [message]
    assert caught[0].filename == __file__  # the caller's line, not the module's
    ctx = make_ctx(D(2021, 3, 15), CAL)
    quiet = built_warning_free(make)
    price = "price" if isinstance(instrument, rates.Bill) else "dirty_price"
    assert getattr(instrument, price)(ctx) == getattr(quiet, price)(ctx)


@pytest.mark.parametrize(
    "arguments",
    [
        pytest.param(bond_arguments(quote=10.0, quote_type=QT.CLEAN_PRICE), id="price-at-10"),
        pytest.param(bond_arguments(coupon=1.0), id="coupon-at-100-percent"),
        pytest.param(bond_arguments(quote=4.25, quote_type=QT.RATE), id="rate-quote"),
        pytest.param(bond_arguments(quote=-20.0, quote_type=QT.CLEAN_PRICE), id="negative-price"),
        pytest.param(bond_arguments(quote=float("nan"), quote_type=QT.CLEAN_PRICE), id="nan-price"),
    ],
)
def test_inputs_in_the_library_units_do_not_warn(arguments):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        rates.Bond(*arguments)


def test_new_quotes_warn_as_the_constructor_does():
    bond = rates.Bond(*bond_arguments())
    with pytest.warns(RuntimeWarning, match=r"\(99\.5 -> 0\.995\)"):
        bond.set_quote(99.5, QT.CLEAN_PRICE)
    assert bond.quote == 99.5
    curve = nss_curve(exact_market(NSS(0.042, -0.018, 0.025, -0.01, 1.4, 9.0)), seed=NEUTRAL)
    with pytest.warns(RuntimeWarning, match=r"\(98 -> 0\.98\)"):
        curve.set_quotes([(98.0, QT.PRICE)])


def test_a_warning_made_an_error_stops_the_call():
    with warnings.catch_warnings():
        warnings.simplefilter("error", RuntimeWarning)
        with pytest.raises(RuntimeWarning, match="0.995"):
            rates.Bond(*bond_arguments(quote=99.5, quote_type=QT.CLEAN_PRICE))


def test_pickled_instruments_do_not_warn_again():
    bond = built_warning_free(lambda: rates.Bond(*bond_arguments(quote=99.5,
                                                                 quote_type=QT.CLEAN_PRICE)))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert pickle.loads(pickle.dumps(bond)).quote == 99.5
