"""Nothing waits with the GIL held: a quick call that needs a lock another thread holds through a
long valuation waits for it without the GIL, and a curve fit runs without it, so that every other
Python thread goes on meanwhile. A ticking thread shows it: with the GIL held, it would not tick
until the wait or the fit ended."""

import copy
import datetime
import pickle
import threading
import time

import numpy as np
import pytest

from builders import (CAL, QT, CURVE_DATE, GLOBAL, TRUE_PARAMS, curve_bond, curve_context,
                      exact_market, make_bond, make_ctx, months_after, nss_curve)
from tarnbeck import rates

# A wait or a fit holding the GIL would stop the ticking thread for the whole wait or fit;
# without it, the ticks pause only as long as the machine's scheduling makes them, which on a
# busy machine (or a sanitizer build) is well under a third of a wait or fit of a second or so.
SHARE = 3
# Longer than a call that waited for nothing takes.
WAITED = 0.1
LATER_CTX_DATE = datetime.date(2020, 6, 1)


def ticking_beside(busy, *repeated):
    """Runs busy() on a thread, and each of `repeated` over and over on a thread of its own until
    busy() has returned, while this thread ticks. Returns how long busy() took, the longest
    pause between ticks meanwhile, and for each of `repeated` the longest of its calls."""
    finished = threading.Event()
    busy_span, call_spans, failures = [], [[] for _ in repeated], []

    def run_busy():
        start = time.perf_counter()
        try:
            busy()
        except BaseException as error:  # noqa: BLE001 - handed to the test thread
            failures.append(error)
        finally:
            busy_span.extend((start, time.perf_counter()))
            finished.set()

    def run_repeated(k):
        try:
            while not finished.is_set():
                start = time.perf_counter()
                repeated[k]()
                call_spans[k].append(time.perf_counter() - start)
        except BaseException as error:  # noqa: BLE001 - handed to the test thread
            failures.append(error)

    threads = [threading.Thread(target=run_busy)]
    threads += [threading.Thread(target=run_repeated, args=(k,)) for k in range(len(repeated))]
    for thread in threads:
        thread.start()
    ticks = []
    while any(thread.is_alive() for thread in threads):
        ticks.append(time.perf_counter())
        time.sleep(0.001)
    for thread in threads:
        thread.join()
    if failures:
        raise failures[0]
    start, end = busy_span
    inside = [start, *[tick for tick in ticks if start < tick < end], end]
    return end - start, float(np.diff(inside).max()), [max(spans) for spans in call_spans]


def busy_bond():
    """Coupons every day for six thousand years: its first valuation builds two million coupon
    periods, holding the bond's lock throughout."""
    return make_bond(dated=datetime.date(1, 1, 15), maturity=datetime.date(6001, 1, 15),
                     pay_freq="1D", lag="1D")


def requote_unchanged(instrument):
    instrument._set_quote(instrument._get_quote(), instrument._get_quote_type())


QUICK_BOND_CALLS = {
    "repr": repr,
    "pickle": pickle.dumps,
    "deepcopy": copy.deepcopy,
    "quote": lambda bond: bond.quote,
    "quote_type": lambda bond: bond._get_quote_type(),
    "set_quote": requote_unchanged,
}


@pytest.mark.parametrize("quick", QUICK_BOND_CALLS.values(), ids=QUICK_BOND_CALLS.keys())
def test_a_quick_call_on_a_busy_bond_waits_without_the_gil(quick):
    ctx = make_ctx(LATER_CTX_DATE, CAL)
    bond = busy_bond()
    _, longest_pause, (longest_call,) = ticking_beside(
        lambda: bond._accrued_interests(ctx), lambda: quick(bond))
    assert longest_call > WAITED  # some call did wait for the valuation
    assert longest_pause < longest_call / SHARE


# Each by a quote it answers without a pricer, so that no call after the busy one runs long.
VALUED_BOND_CALLS = {
    "yield": ("_yield", QT.RATE),
    "dirty_price": ("_dirty_price", QT.CLEAN_PRICE),
    "clean_price": ("_clean_price", QT.CLEAN_PRICE),
    "accrued_interest": ("_accrued_interests", QT.CLEAN_PRICE),
}


@pytest.mark.parametrize("name, quote_type", VALUED_BOND_CALLS.values(),
                         ids=VALUED_BOND_CALLS.keys())
def test_a_valuation_on_a_busy_bond_waits_without_the_gil(name, quote_type):
    # A valued bond answers in place, the GIL kept, only when its lock is free at once.
    ctx = make_ctx(LATER_CTX_DATE, CAL)
    bond = make_bond(dated=datetime.date(1, 1, 15), maturity=datetime.date(6001, 1, 15),
                     pay_freq="1D", lag="1D", quote=0.05, quote_type=quote_type)
    call = getattr(bond, name)
    _, longest_pause, (longest_call,) = ticking_beside(
        lambda: bond._accrued_interests(ctx), lambda: call(ctx))
    assert longest_call > WAITED
    assert longest_pause < longest_call / SHARE


QUICK_CURVE_CALLS = {
    "repr": repr,
    "pickle": pickle.dumps,
    "model": lambda curve: curve.model,
    "calibrated": lambda curve: curve.calibrated,
    "setstate": lambda curve: curve.__setstate__(curve.__reduce__()[2]),
}


@pytest.mark.parametrize("quick", QUICK_CURVE_CALLS.values(), ids=QUICK_CURVE_CALLS.keys())
def test_a_quick_call_on_a_curve_waiting_for_a_busy_bond_waits_without_the_gil(quick):
    # New quotes hold the curve's lock while they wait for the busy bond's.
    ctx = make_ctx(LATER_CTX_DATE, CAL)
    bond = busy_bond()
    curve = nss_curve([bond])
    quote = [(bond._get_quote(), bond._get_quote_type())]
    _, longest_pause, (_, longest_call) = ticking_beside(
        lambda: bond._accrued_interests(ctx), lambda: curve._set_quotes(quote),
        lambda: quick(curve))
    assert longest_call > WAITED
    assert longest_pause < longest_call / SHARE


def long_fit_market():
    """Five hundred bonds paying monthly for up to 84 years, quoted exactly off a known curve: a
    fit to them takes a good fraction of a second."""
    truth = rates.NielsonSiegelSvenssonModel(*TRUE_PARAMS)
    bonds = [curve_bond(months_after(CURVE_DATE, 12 + k * 2), 0.04, pay_freq="1M")
             for k in range(500)]
    return exact_market(truth, instruments=bonds)


@pytest.mark.parametrize("query", [
    pytest.param(lambda curve, ctx: curve.fit_report(ctx), id="fit_report"),
    pytest.param(lambda curve, ctx: curve._get_spot_rate(ctx, datetime.date(2040, 1, 2)),
                 id="spot_rate"),
    pytest.param(lambda curve, ctx: curve.zero_rates(ctx, [datetime.date(2040, 1, 2)]),
                 id="zero_rates"),
])
def test_other_threads_run_while_a_curve_fits(query):
    curve = nss_curve(long_fit_market())
    ctx = curve_context(method=GLOBAL)
    fit_time, longest_pause, _ = ticking_beside(lambda: query(curve, ctx))
    assert curve.calibrated
    assert longest_pause < fit_time / SHARE
