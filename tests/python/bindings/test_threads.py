"""Threads: instruments and curves shared by eight threads give the single-threaded results and
never crash, and long valuations let other Python threads run."""

import collections
import datetime
import functools
import gc
import threading
import time

import numpy as np
import pytest

from builders import (CAL, CURVE_DATE, TRUE_PARAMS, curve_context, exact_market, make_bond,
                      make_ctx, nss_curve, run_together)
from tarnbeck import date as tdate
from tarnbeck import rates

THREADS = 8
ROUNDS = 20
# Two market dates, so that the threads also replace each other's cached settlement, schedule
# and flows.
MARKET_DATES = (datetime.date(2020, 6, 1), datetime.date(2021, 3, 10))
QUERY_DAYS = np.datetime64(CURVE_DATE) + np.arange(30, 30 * 365, 97).astype("timedelta64[D]")


def shared_bonds():
    """Bonds of every quote a bond reads, up to 30 years, with nothing computed yet."""
    bonds = []
    for years in (3, 10, 30):
        maturity = datetime.date(2020 + years, 1, 15)
        bonds.append(make_bond(maturity=maturity, quote=0.985, lag="1D"))
        bonds.append(make_bond(maturity=maturity, quote=1.01, lag="1D",
                               quote_type=rates.QuoteType.DIRTY_PRICE))
        bonds.append(make_bond(maturity=maturity, quote=0.041, lag="1D",
                               quote_type=rates.QuoteType.RATE))
        bonds.append(make_bond(maturity=maturity, quote=0.97, lag="1D",
                               yield_calc_type=rates.YieldCalcType.SIMPLE_YIELD))
    return bonds


def bond_results(bonds, ctx):
    """Everything a bond answers for one context, the requote included: each bond is requoted
    with the quote it has, so that the answers stay what one thread alone would get."""
    results = []
    for bond in bonds:
        bond._set_quote(bond._get_quote(), bond._get_quote_type())
        results.append((bond._yield(ctx), bond._dirty_price(ctx), bond._clean_price(ctx),
                        bond._accrued_interests(ctx), bond._flows(ctx), bond._schedule(ctx),
                        bond._get_settlement_date(ctx)))
    arrays = (rates.yields(bonds, ctx), rates.dirty_prices(bonds, ctx),
              rates.clean_prices(bonds, ctx))
    return results, [array.tolist() for array in arrays]


def on_every_thread(work):
    """work(k) on THREADS threads started together: their results, or the first error."""
    return run_together(*(functools.partial(work, k) for k in range(THREADS)))


def contexts():
    return [make_ctx(day, CAL) for day in MARKET_DATES]


def test_shared_bonds_give_the_single_threaded_results():
    expected = [bond_results(shared_bonds(), ctx) for ctx in contexts()]
    bonds, ctxs = shared_bonds(), contexts()

    def work(k):
        # Each thread alternates the market dates, starting from its own.
        return [bond_results(bonds, ctxs[(k + r) % 2]) for r in range(ROUNDS)]

    for k, rounds in enumerate(on_every_thread(work)):
        for r, got in enumerate(rounds):
            assert got == expected[(k + r) % 2]


def test_a_shared_curve_gives_the_single_threaded_results():
    truth = rates.NielsonSiegelSvenssonModel(*TRUE_PARAMS)
    reference = nss_curve(exact_market(truth))
    ctx = curve_context()
    days = [day.item() for day in QUERY_DAYS]
    expected = (reference.zero_rates(ctx, QUERY_DAYS).tolist(),
                reference.discount_factors(ctx, QUERY_DAYS).tolist(),
                [reference._get_spot_rate(ctx, day) for day in days],
                reference.forward_rates(ctx, QUERY_DAYS[:-1], QUERY_DAYS[1:]).tolist())
    instruments = exact_market(truth)
    curve = nss_curve(instruments)  # not fitted yet: the threads race to fit it
    bonds = [instrument for instrument in instruments if isinstance(instrument, rates.Bond)]
    bond_expected = rates.yields(bonds, ctx).tolist()

    def work(k):
        answers = []
        for _ in range(ROUNDS):
            answers.append((curve.zero_rates(ctx, QUERY_DAYS).tolist(),
                            curve.discount_factors(ctx, QUERY_DAYS).tolist(),
                            [curve._get_spot_rate(ctx, day) for day in days],
                            curve.forward_rates(ctx, QUERY_DAYS[:-1], QUERY_DAYS[1:]).tolist()))
            # The curve's own instruments, valued and requoted (unchanged) meanwhile.
            assert rates.yields(bonds, ctx).tolist() == bond_expected
            for bond in bonds[k % 2::2]:
                bond._set_quote(bond._get_quote(), bond._get_quote_type())
        return answers

    for answers in on_every_thread(work):
        assert all(answer == expected for answer in answers)


def test_shared_models_and_arrays_under_threads():
    model = rates.NielsonSiegelSvenssonModel(*TRUE_PARAMS)
    times = np.linspace(0.0, 40.0, 4001)
    expected = (model.spot_rates(times).tolist(),
                model.discount_factors(times, rates.DiscountingType.SIMPLE).tolist())
    results = on_every_thread(lambda k: [
        (model.spot_rates(times).tolist(),
         model.discount_factors(times, rates.DiscountingType.SIMPLE).tolist())
        for _ in range(ROUNDS)])
    assert all(answer == expected for answers in results for answer in answers)


def long_schedule_bond():
    """A bond paying daily for 800 years: its first valuation builds 292,000 coupon periods."""
    return make_bond(dated=datetime.date(1500, 1, 15), maturity=datetime.date(2300, 1, 15),
                     pay_freq="1D", lag="1D")


def cold_book(count=1000):
    """30-year bonds quoted by clean price, nothing computed yet: a yields loop over them
    builds every schedule and solves every yield."""
    return [make_bond(maturity=datetime.date(2050, 1, 15), quote=0.9 + k / 1e5, lag="1D")
            for k in range(count)]


LATER_CTX_DATE = datetime.date(2020, 6, 1)  # a Monday


def heartbeats_during(call):
    """Runs call() on a thread while this one ticks every millisecond; the ticks that fell
    within the call, its start and its end."""
    ticks, span = [], {}

    def run():
        span["start"] = time.perf_counter()
        try:
            call()
        finally:
            span["end"] = time.perf_counter()

    worker = threading.Thread(target=run)
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
        time.sleep(0.001)
    worker.join()
    return [t for t in ticks if span["start"] <= t <= span["end"]], span["start"], span["end"]


@pytest.mark.parametrize("prepare", [
    pytest.param(lambda ctx: lambda bond=long_schedule_bond(): bond._accrued_interests(ctx),
                 id="long-schedule"),
    pytest.param(lambda ctx: lambda book=cold_book(4000): rates.yields(book, ctx),
                 id="yields-loop"),
])
def test_other_threads_run_during_a_long_valuation(prepare):
    ctx = make_ctx(LATER_CTX_DATE, CAL)
    ticks, start, end = heartbeats_during(prepare(ctx))
    # Holding the GIL, the valuation would allow no tick at all until it ended; without it,
    # only the machine's own scheduling delays a tick.
    assert len(ticks) >= 10
    gaps = np.diff([start, *ticks, end])
    assert gaps.max() < (end - start) / 2


@pytest.mark.parametrize("container", [list, collections.UserList])
def test_the_caller_may_drop_its_bonds_while_the_loop_runs(container):
    """The loop holds no reference to the bonds' Python objects: their native values must
    outlive it all the same."""
    ctx = make_ctx(LATER_CTX_DATE, CAL)
    others = cold_book(50)
    expected = [bond._yield(ctx) for bond in others]
    # The daily bond's first valuation builds its long schedule, then fails: no street yield
    # compounds daily.
    bonds = container([long_schedule_bond(), *others])
    del others
    result = {}
    worker = threading.Thread(
        target=lambda: result.setdefault("yields", rates.yields(bonds, ctx, errors="nan")))
    worker.start()
    time.sleep(0.01)  # the loop is building the first bond's schedule
    bonds.clear()
    gc.collect()
    worker.join()
    assert np.isnan(result["yields"][0])
    assert result["yields"][1:].tolist() == expected


def test_the_caller_may_change_the_context_while_a_valuation_runs():
    ctx = make_ctx(LATER_CTX_DATE, CAL)
    bond = long_schedule_bond()
    expected = long_schedule_bond()._accrued_interests(ctx)
    result = {}
    worker = threading.Thread(
        target=lambda: result.setdefault("accrued", bond._accrued_interests(ctx)))
    worker.start()
    while worker.is_alive():
        # Each call installs a new calendar map; the running valuation keeps the one it copied.
        ctx.set_calendars({CAL: tdate.HolidayCalendar(), "OTHER": tdate.HolidayCalendar()})
        time.sleep(0.001)
    worker.join()
    assert result["accrued"] == expected


def test_bonds_requoted_meanwhile_give_the_yield_of_one_of_their_quotes():
    ctx = make_ctx(LATER_CTX_DATE, CAL)
    quotes = (0.97, 1.02)

    def thirty_year(quote):
        return make_bond(maturity=datetime.date(2050, 1, 15), quote=quote, lag="1D")

    either = {thirty_year(quote)._yield(ctx) for quote in quotes}
    assert len(either) == 2
    bonds = [thirty_year(quotes[0]) for _ in range(400)]
    stop = threading.Event()

    def requote():
        while not stop.is_set():
            for quote in quotes:
                for bond in bonds:
                    bond._set_quote(quote, rates.QuoteType.CLEAN_PRICE)

    requoter = threading.Thread(target=requote)
    requoter.start()
    try:
        # Every other bond, as a thread of a pool would take its half of a book.
        results = [rates.yields(bonds[::2], ctx) for _ in range(ROUNDS)]
    finally:
        stop.set()
        requoter.join()
    assert all(set(got.tolist()) <= either for got in results)
