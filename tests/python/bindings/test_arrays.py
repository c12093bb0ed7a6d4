"""Array entry points: curve queries over many dates, the NSS model over many times, and the
yields and prices of many bonds, each element equal to the single call."""

import collections
import datetime
import gc
import math
import os
import re
import subprocess
import sys
import textwrap

import numpy as np
import pytest

from builders import (CAL, CONTINUOUS, CURVE_DATE, NSS, PAST_DATE, QT, SIMPLE, TRUE_PARAMS,
                      curve_context, exact_market, make_bill, make_bond, make_ctx, nss_curve,
                      rebuilt_as)
from tarnbeck import rates
from tarnbeck import date as tdate

# The bonds of the bond batches run from the reference dated date, 15 January 2020.
MARKET_DATE = datetime.date(2020, 6, 1)

# Every eleventh day for thirty years from the curve date, the curve date itself included.
QUERY_DAYS = np.datetime64(CURVE_DATE) + np.arange(0, 30 * 365, 11).astype("timedelta64[D]")


def as_dates(days):
    return [day.item() if isinstance(day, np.datetime64) else day for day in days]


def bond(years, **terms):
    """The reference bond, running `years` years from its dated date and settling a day after
    the market date."""
    return make_bond(maturity=datetime.date(2020 + years, 1, 15), lag="1D", **terms)


def priced_curve(kind=CONTINUOUS):
    """A curve on instruments priced off TRUE_PARAMS, not yet fitted, and a context to fit it."""
    return nss_curve(exact_market(NSS(*TRUE_PARAMS), kind), kind=kind), curve_context()


@pytest.fixture(scope="module")
def curve_and_ctx():
    return priced_curve()


def assert_same(array, expected):
    """Bit for bit, NaN in the same places."""
    assert isinstance(array, np.ndarray)
    assert array.dtype == np.float64 and array.shape == (len(expected),)
    np.testing.assert_array_equal(array, np.array(expected, dtype=np.float64), strict=True)


class LazyDates:
    """A column whose items are made as they are read: nothing but the reader holds one."""

    def __init__(self, days):
        self.ordinals = [day.toordinal() for day in as_dates(days)]

    def __len__(self):
        return len(self.ordinals)

    def __getitem__(self, index):
        return datetime.date.fromordinal(self.ordinals[index])


DATE_INPUTS = [
    pytest.param(lambda days: days, id="datetime64-days"),
    pytest.param(as_dates, id="list-of-dates"),
    pytest.param(lambda days: tuple(as_dates(days)), id="tuple-of-dates"),
    pytest.param(lambda days: np.array(as_dates(days), dtype=object), id="object-array"),
    pytest.param(lambda days: days[::-3], id="strided-view"),
    pytest.param(LazyDates, id="lazy-sequence"),
]


class TestCurveArrays:
    @pytest.mark.parametrize("query, single", [("zero_rates", "_get_spot_rate"),
                                               ("discount_factors", "_get_df")],
                             ids=["zero_rates", "discount_factors"])
    @pytest.mark.parametrize("convert", DATE_INPUTS)
    def test_each_element_equals_the_single_query(self, curve_and_ctx, query, single, convert):
        curve, ctx = curve_and_ctx
        days = convert(QUERY_DAYS)
        expected = [getattr(curve, single)(ctx, day) for day in as_dates(days)]
        assert_same(getattr(curve, query)(ctx, days), expected)

    def test_forward_rates_equal_the_single_queries(self, curve_and_ctx):
        curve, ctx = curve_and_ctx
        starts, ends = QUERY_DAYS[:-5], QUERY_DAYS[5:]
        expected = [curve._get_fwd(ctx, start, end)
                    for start, end in zip(as_dates(starts), as_dates(ends))]
        assert_same(curve.forward_rates(ctx, starts, as_dates(ends)), expected)

    @pytest.mark.parametrize("dcm", list(tdate.DCM.__members__.values()),
                             ids=list(tdate.DCM.__members__))
    def test_every_day_count_equals_the_single_queries(self, dcm):
        # Day counts of days alone stay in day numbers through the arrays; the others read the
        # calendar dates: either way, the single query's numbers bit for bit, across leap days
        # and year ends.
        curve = nss_curve(exact_market(NSS(*TRUE_PARAMS)), dcm=dcm)
        ctx = curve_context()
        days = np.datetime64(CURVE_DATE) + np.arange(0, 12 * 366, 7).astype("timedelta64[D]")
        dates = as_dates(days)
        assert_same(curve.zero_rates(ctx, days), [curve._get_spot_rate(ctx, d) for d in dates])
        assert_same(curve.discount_factors(ctx, days), [curve._get_df(ctx, d) for d in dates])
        assert_same(curve.forward_rates(ctx, days[:-3], days[3:]),
                    [curve._get_fwd(ctx, start, end) for start, end in zip(dates, dates[3:])])

    def test_lazy_items_are_read_alive_under_the_debug_allocator(self):
        # Python's debug allocator overwrites freed memory, so that an item read after the
        # reader let go of it is garbage in the release build too, not only under AddressSanitizer.
        script = textwrap.dedent("""
            import datetime
            from builders import curve_context, exact_market, nss_curve
            from test_arrays import LazyDates, QUERY_DAYS, TRUE_PARAMS, NSS, as_dates
            curve, ctx = nss_curve(exact_market(NSS(*TRUE_PARAMS))), curve_context()
            lazy = curve.zero_rates(ctx, LazyDates(QUERY_DAYS))
            eager = curve.zero_rates(ctx, as_dates(QUERY_DAYS))
            print(list(lazy) == list(eager))
        """)
        here = os.path.dirname(os.path.abspath(__file__))
        env = dict(os.environ, PYTHONMALLOC="debug",
                   PYTHONPATH=os.pathsep.join([here, os.path.dirname(here),
                                               os.environ.get("PYTHONPATH", "")]))
        done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                              timeout=300, env=env)
        assert (done.returncode, done.stdout) == (0, "True\n"), done.stderr[-2000:]

    @pytest.mark.parametrize("unit", ["W", "M", "Y"])
    def test_coarser_units_are_whole_days(self, curve_and_ctx, unit):
        curve, ctx = curve_and_ctx
        days = np.array(["2025-01-01", "2031-07-01", "2054-01-01"], dtype=f"datetime64[{unit}]")
        expected = [curve._get_spot_rate(ctx, day) for day in as_dates(days.astype("M8[D]"))]
        assert_same(curve.zero_rates(ctx, days), expected)

    def test_a_fresh_curve_fits_once_for_the_whole_array(self):
        curve, ctx = priced_curve(SIMPLE)
        rates_first = curve.zero_rates(ctx, QUERY_DAYS)
        assert_same(rates_first, [curve._get_spot_rate(ctx, day) for day in as_dates(QUERY_DAYS)])

    @pytest.mark.parametrize("query", ["zero_rates", "discount_factors"])
    def test_no_dates_give_an_empty_array(self, curve_and_ctx, query):
        curve, ctx = curve_and_ctx
        for empty in ([], np.array([], dtype="datetime64[D]")):
            assert_same(getattr(curve, query)(ctx, empty), [])

    @pytest.mark.parametrize("query", ["zero_rates", "discount_factors"])
    def test_a_past_date_fails_as_the_single_query(self, curve_and_ctx, query):
        curve, ctx = curve_and_ctx
        days = [datetime.date(2030, 1, 1), datetime.date(2024, 6, 2)]
        with pytest.raises(RuntimeError, match=re.escape(PAST_DATE)):
            getattr(curve, query)(ctx, days)

    def test_a_failed_fit_fails_the_array(self):
        curve, _ = priced_curve()
        ctx = curve_context(max_evaluations=3)
        with pytest.raises(RuntimeError, match=re.escape("Calibration failed!")):
            curve.zero_rates(ctx, QUERY_DAYS)

    def test_starts_and_ends_must_pair_up(self, curve_and_ctx):
        curve, ctx = curve_and_ctx
        with pytest.raises(ValueError, match=re.escape("Cannot pair 2 start dates with 3 end dates")):
            curve.forward_rates(ctx, QUERY_DAYS[:2], QUERY_DAYS[:3])

    @pytest.mark.parametrize("dates", [
        pytest.param(QUERY_DAYS.astype("datetime64[s]"), id="seconds-unit"),
        pytest.param(QUERY_DAYS.astype("datetime64[ns]"), id="nanoseconds-unit"),
        pytest.param(np.array(["2030-01-01", "NaT"], dtype="datetime64[D]"), id="not-a-time"),
        pytest.param(np.array(["10000-01-01"], dtype="datetime64[D]"), id="past-year-9999"),
        pytest.param(QUERY_DAYS[:10].reshape(2, 5), id="two-dimensional"),
        pytest.param(np.arange(3), id="integers"),
        pytest.param("2030-01-01", id="string"),
        pytest.param(datetime.date(2030, 1, 1), id="single-date"),
        pytest.param([datetime.date(2030, 1, 1), None], id="none-in-list"),
        pytest.param([datetime.date(2030, 1, 1), "2030-01-01"], id="string-in-list"),
    ])
    def test_dates_that_do_not_convert_are_a_type_error(self, curve_and_ctx, dates):
        curve, ctx = curve_and_ctx
        with pytest.raises(TypeError):
            curve.zero_rates(ctx, dates)

    def test_the_result_outlives_the_curve(self):
        curve, ctx = priced_curve()
        result = curve.zero_rates(ctx, QUERY_DAYS)
        expected = result.copy()
        del curve
        result += 0.0  # writeable, and its memory still valid
        np.testing.assert_array_equal(result, expected)


class TestModelArrays:
    TIMES = np.concatenate([[0.0, -0.5, 1e-9], np.linspace(0.01, 40.0, 997)])

    def test_spot_rates_equal_the_single_calls(self):
        model = NSS(*TRUE_PARAMS)
        assert_same(model.spot_rates(self.TIMES), [model._spot_rate(t) for t in self.TIMES])

    @pytest.mark.parametrize("kind", [CONTINUOUS, SIMPLE], ids=["continuous", "simple"])
    def test_discount_factors_equal_the_single_calls(self, kind):
        model = NSS(*TRUE_PARAMS)
        assert_same(model.discount_factors(self.TIMES, kind),
                    [model._df(t, kind) for t in self.TIMES])

    @pytest.mark.parametrize("times", [
        pytest.param([0.5, 2, 10], id="list"),
        pytest.param(np.array([1, 2, 30]), id="integer-array"),
        pytest.param(np.array([0.5, 2.0, 10.0], dtype=np.float32), id="float32"),
        pytest.param(np.linspace(0.1, 30, 20)[::3], id="strided"),
    ])
    def test_any_one_dimensional_numbers(self, times):
        model = NSS(*TRUE_PARAMS)
        assert_same(model.spot_rates(times),
                    [model._spot_rate(float(t)) for t in np.asarray(times, dtype=np.float64)])

    @pytest.mark.parametrize("times", [
        pytest.param(np.ones((2, 2)), id="two-dimensional"),
        pytest.param(1.0, id="scalar"),
        pytest.param(["one"], id="strings"),
        pytest.param("1.0", id="string"),
    ])
    def test_other_arguments_are_a_type_error(self, times):
        with pytest.raises(TypeError):
            NSS(*TRUE_PARAMS).spot_rates(times)

    @pytest.mark.parametrize("times", [[], [1.0]], ids=["no-times", "one-time"])
    def test_an_unsupported_discounting_type_fails_even_with_no_times(self, times):
        with pytest.raises(RuntimeError, match=re.escape("Discounting Type: 3 is not supported")):
            NSS(*TRUE_PARAMS).discount_factors(times, rates.DiscountingType(3))


def book():
    """Bonds of every quote type a bond reads and every yield measure."""
    bonds = []
    for years in (1, 2, 5, 10, 30):
        bonds.append(bond(years, quote=0.985))
        bonds.append(bond(years, quote=1.01, quote_type=rates.QuoteType.DIRTY_PRICE))
        bonds.append(bond(years, quote=0.041, quote_type=rates.QuoteType.RATE))
        bonds.append(bond(years, quote=0.97, yield_calc_type=rates.YieldCalcType.SIMPLE_YIELD))
        bonds.append(bond(years, quote=0.96, yield_calc_type=rates.YieldCalcType.CURRENT_YIELD))
    return bonds


BATCHES = [("yields", "_yield"), ("dirty_prices", "_dirty_price"),
           ("clean_prices", "_clean_price")]
BATCH_IDS = [batch for batch, _ in BATCHES]


def failing_bond(batch, **terms):
    """A bond with the given faulty terms, quoted so that `batch` meets them: yields solve
    from a price, prices come from a yield; both go through the schedule."""
    quote_type = rates.QuoteType.CLEAN_PRICE if batch == "yields" else rates.QuoteType.RATE
    return bond(5, **{"quote_type": quote_type, "quote": 0.04, **terms})


class TestBondArrays:
    @pytest.mark.parametrize("batch, single", BATCHES, ids=BATCH_IDS)
    def test_each_element_equals_the_single_call(self, batch, single):
        ctx = make_ctx(MARKET_DATE, CAL)
        bonds = book()
        expected = [getattr(instrument, single)(ctx) for instrument in bonds]
        assert_same(getattr(rates, batch)(bonds, ctx), expected)
        # Once more on the bonds' filled caches, and from a tuple.
        assert_same(getattr(rates, batch)(tuple(bonds), ctx), expected)

    @pytest.mark.parametrize("batch", BATCH_IDS)
    def test_no_bonds_give_an_empty_array(self, batch):
        assert_same(getattr(rates, batch)([], make_ctx(MARKET_DATE, CAL)), [])

    @pytest.mark.parametrize("batch", BATCH_IDS)
    @pytest.mark.parametrize("terms, error, message", [
        pytest.param({"quote_type": rates.QuoteType.SPREAD}, RuntimeError,
                     "Quote Type: 1not supported for Bonds", id="unsupported-quote"),
        pytest.param({"pay_freq": "2W"}, RuntimeError,
                     "PayFreq is not supported for Yield Componding computations",
                     id="street-frequency"),
        pytest.param({"dcm": tdate.DCM(9)}, ValueError, "Unsupported Day Count Method: 9",
                     id="value-error-stays"),
    ])
    def test_an_error_names_the_position_of_the_failing_bond(self, batch, terms, error,
                                                             message):
        ctx = make_ctx(MARKET_DATE, CAL)
        bonds = [bond(2), bond(3), failing_bond(batch, **terms), bond(4)]
        with pytest.raises(error, match=re.escape(f"Bond at position 2: {message}")):
            getattr(rates, batch)(bonds, ctx)
        with pytest.raises(error, match=re.escape(f"Bond at position 2: {message}")):
            getattr(rates, batch)(bonds, ctx, errors="raise")

    @pytest.mark.parametrize("batch, single", BATCHES, ids=BATCH_IDS)
    def test_with_errors_nan_a_failing_bond_gives_nan(self, batch, single):
        ctx = make_ctx(MARKET_DATE, CAL)
        bonds = [bond(2), bond(5, quote_type=rates.QuoteType.SPREAD), bond(4),
                 failing_bond(batch, dcm=tdate.DCM(9))]
        result = getattr(rates, batch)(bonds, ctx, errors="nan")
        assert math.isnan(result[1]) and math.isnan(result[3])
        assert result[0] == getattr(bonds[0], single)(ctx)
        assert result[2] == getattr(bonds[2], single)(ctx)

    def test_a_missing_calendar_names_the_position(self):
        ctx = make_ctx(MARKET_DATE)  # no calendars at all
        with pytest.raises(RuntimeError, match=re.escape(
                f"Bond at position 0: Could not find calendar {CAL} in calendar map")):
            rates.yields([bond(2)], ctx)

    def test_errors_takes_only_raise_or_nan(self):
        with pytest.raises(ValueError, match=re.escape(
                'errors must be "raise" or "nan", not "ignore"')):
            rates.yields([bond(2)], make_ctx(MARKET_DATE, CAL), errors="ignore")

    @pytest.mark.parametrize("batch", BATCH_IDS)
    def test_errors_is_keyword_only(self, batch):
        with pytest.raises(TypeError):
            getattr(rates, batch)([bond(2)], make_ctx(MARKET_DATE, CAL), "nan")

    @pytest.mark.parametrize("bonds", [
        pytest.param([bond(2), None], id="none"),
        pytest.param([bond(2), make_bill()], id="bill"),
        pytest.param("bonds", id="string"),
        pytest.param(bond(2), id="single-bond"),
        pytest.param((b for b in [bond(2)]), id="generator"),
    ])
    def test_anything_but_a_sequence_of_bonds_is_a_type_error(self, bonds):
        with pytest.raises(TypeError):
            rates.yields(bonds, make_ctx(MARKET_DATE, CAL))


class LocalBond(rates.Bond):
    """A Python subclass: its instances convert by pybind11's lookup, not by the plain classes'
    quick path."""


class LocalBill(rates.Bill):
    pass


def bill_book():
    return [make_bill(maturity=datetime.date(2024, 1, 2) + datetime.timedelta(days=days),
                      quote=price, quote_type=QT.PRICE)
            for days, price in ((30, 0.996), (91, 0.99), (200, 0.97), (364, 0.95))]


# Each kind of sequence: its array call, the single call it equals, its instruments and
# context, its Python subclass and an item of the other kind.
KINDS = [
    pytest.param("yields", "_yield", book, lambda: make_ctx(MARKET_DATE, CAL), LocalBond,
                 make_bill, id="bonds"),
    pytest.param("money_market_yields", "money_market_yield", bill_book,
                 lambda: make_ctx(datetime.date(2024, 1, 2), CAL), LocalBill, make_bond,
                 id="bills"),
]


UNINITIALISED = (
    "This object is not initialised: it was made without its __init__ (or its __init__ failed)")


@pytest.mark.parametrize("batch, single, instruments, context, subclass, other", KINDS)
class TestInstrumentItems:
    """Items of the plain classes take a quick path through the conversion; anything else goes
    through pybind11's and is accepted or refused as it always was."""

    def test_subclass_items_give_the_single_calls(self, batch, single, instruments, context,
                                                  subclass, other):
        ctx = context()
        plain = instruments()
        expected = [getattr(instrument, single)(ctx) for instrument in plain]
        mixed = [rebuilt_as(item, subclass) if k % 2 else item
                 for k, item in enumerate(instruments())]
        assert any(type(item) is subclass for item in mixed)
        assert_same(getattr(rates, batch)(mixed, ctx), expected)

    @pytest.mark.parametrize("position", [0, 2, 4], ids=["first", "middle", "last"])
    @pytest.mark.parametrize("item, message", [
        pytest.param(lambda cls, sub, other: None, "incompatible", id="none"),
        pytest.param(lambda cls, sub, other: 3.5, "incompatible", id="number"),
        pytest.param(lambda cls, sub, other: other(), "incompatible", id="other-kind"),
        # A plain-class object with no native value: refused, never taken for a missing one.
        pytest.param(lambda cls, sub, other: cls.__new__(cls), UNINITIALISED,
                     id="uninitialised"),
        pytest.param(lambda cls, sub, other: sub.__new__(sub), UNINITIALISED,
                     id="uninitialised-subclass"),
    ])
    def test_a_bad_item_anywhere_is_refused_as_before(self, batch, single, instruments, context,
                                                      subclass, other, position, item, message):
        items = instruments()
        plain = type(items[0])
        items.insert(position, item(plain, subclass, other))
        expected = f"{batch}(): incompatible function arguments" if message == "incompatible" \
            else message
        with pytest.raises(TypeError, match=f"^{re.escape(expected)}"):
            getattr(rates, batch)(items, context())

    @pytest.mark.parametrize("container", [
        list, tuple, collections.UserList,
        pytest.param(type("BackwardList", (list,), {"__iter__": lambda self: reversed(self)}),
                     id="list-with-its-own-iteration"),
    ])
    def test_any_sequence_reads_as_it_iterates(self, batch, single, instruments, context,
                                               subclass, other, container):
        ctx = context()
        plain = instruments()
        items = container(plain)
        expected = [getattr(instrument, single)(ctx) for instrument in items]
        assert_same(getattr(rates, batch)(items, ctx), expected)

    def test_an_item_whose_check_empties_the_list_is_refused(self, batch, single, instruments,
                                                            context, subclass, other):
        """Checking an item that is no instrument may run its own code (its __class__), which
        here empties the list being read: refused as any other wrong item, nothing read past
        the end."""
        items = instruments()

        class Emptying:
            @property
            def __class__(self):
                items.clear()
                gc.collect()
                return object

        items.insert(1, Emptying())
        with pytest.raises(TypeError, match=re.escape(f"{batch}(): incompatible function")):
            getattr(rates, batch)(items, context())
        assert items == []
