"""Curves fitted from several threads: fits run without the interpreter lock, and a curve
guards its own model, so concurrent fits and new quotes neither crash nor tear it."""

import datetime

import pytest

from builders import (CONTINUOUS, GLOBAL, LOCAL, NEUTRAL, curve_context, exact_market, exact_price,
                      nss_curve, run_together)
from tarnbeck import rates

QUERY = datetime.date(2034, 6, 5)
FIRST = rates.NielsonSiegelSvenssonModel(0.042, -0.018, 0.025, -0.01, 1.4, 9.0)
SECOND = rates.NielsonSiegelSvenssonModel(0.0236, 0.0001, -0.0224, 0.027, 0.55, 12.0)


@pytest.mark.parametrize("method", [LOCAL, GLOBAL], ids=["local", "global"])
def test_two_threads_fitting_two_curves(method):
    expected = [nss_curve(exact_market(truth))._get_spot_rate(curve_context(method=method), QUERY)
                for truth in (FIRST, SECOND)]
    for _ in range(5):
        curves = [nss_curve(exact_market(truth)) for truth in (FIRST, SECOND)]
        answers = [None, None]

        def fit(k):
            answers[k] = curves[k]._get_spot_rate(curve_context(method=method), QUERY)

        run_together(lambda: fit(0), lambda: fit(1))
        assert answers == expected
        assert all(curve.calibrated for curve in curves)


def test_two_threads_querying_one_curve():
    expected = nss_curve(exact_market(FIRST))._get_spot_rate(curve_context(method=GLOBAL), QUERY)
    curve = nss_curve(exact_market(FIRST))
    answers = []

    def query():
        answers.append(curve._get_spot_rate(curve_context(method=GLOBAL), QUERY))

    run_together(query, query)
    assert answers == [expected, expected]


def test_new_quotes_while_the_curve_fits():
    # Every fit starts from the neutral seed (the constructor's and the one new quotes set),
    # and the global fit depends on nothing else: every answer is the fit to one set of quotes
    # or the other, never a mix, and the answer after the last quotes is the fit to them.
    instruments = exact_market(FIRST)
    quote_sets = [[(exact_price(instrument, truth, CONTINUOUS), instrument._get_quote_type())
                   for instrument in instruments] for truth in (FIRST, SECOND)]
    fits = []
    for quotes in quote_sets:
        twin = exact_market(FIRST)
        for instrument, (quote, quote_type) in zip(twin, quotes):
            instrument._set_quote(quote, quote_type)
        fits.append(nss_curve(twin, seed=NEUTRAL)._get_spot_rate(curve_context(method=GLOBAL),
                                                                 QUERY))
    curve = nss_curve(instruments, seed=NEUTRAL)
    answers = []
    models = []

    def query():
        for _ in range(40):
            answers.append(curve._get_spot_rate(curve_context(method=GLOBAL), QUERY))
            models.append(curve.model)

    def requote():
        for round_ in range(41):
            curve._set_quotes(quote_sets[round_ % 2])

    run_together(query, requote)
    assert set(answers) <= set(fits)
    last = quote_sets[40 % 2]
    assert [(i._get_quote(), i._get_quote_type()) for i in instruments] == last
    assert curve._get_spot_rate(curve_context(method=GLOBAL), QUERY) == fits[40 % 2]
    for model in models:
        values = (model.beta0, model.beta1, model.beta2, model.beta3, model.tau1, model.tau2)
        assert all(value == value for value in values)  # no NaN from a half-written model
