"""Pickling at every protocol, copy and deepcopy of every class; equality, hashing and repr."""

import copy
import datetime
import pickle
import pickletools
import re

import pytest

from tarnbeck import core, rates
from tarnbeck import date as tdate

from builders import (CAL, CONTINUOUS, GLOBAL, LOCAL, NSS, bond_arguments, make_bill, make_bond,
                      make_ctx, rebuilt_as, registered_classes)

PROTOCOLS = range(pickle.HIGHEST_PROTOCOL + 1)
CURVE_DATE = datetime.date(2024, 6, 3)
SEED = (0.03, -0.01, 0.01, 0.01, 1.0, 5.0)
DIRTY = rates.QuoteType.DIRTY_PRICE
QUERY_DATES = [datetime.date(2024 + years, 6, 3) for years in (1, 2, 5, 10, 20)]


def pickled(protocol):
    return lambda value: pickle.loads(pickle.dumps(value, protocol))


# Every way of duplicating an object: each pickle protocol, then copy and deepcopy.
DUPLICATORS = [pytest.param(pickled(p), id=f"pickle{p}") for p in PROTOCOLS] + [
    pytest.param(copy.copy, id="copy"),
    pytest.param(copy.deepcopy, id="deepcopy"),
]


def curve_instruments():
    """Bonds a year apart quoted dirty under par, enough for a fit."""
    dated = datetime.date(2024, 3, 15)
    return [make_bond(dated=dated, maturity=dated.replace(year=2025 + i), coupon=0.03,
                      quote=1.0 - 0.01 * i, quote_type=DIRTY, face=1.0) for i in range(8)]


def make_curve(instruments=None, seed=SEED):
    return rates.NSSBondCurve("EUR-GOVT", CURVE_DATE, NSS(*seed), tdate.DCM.ACT_365F,
                              curve_instruments() if instruments is None else instruments,
                              CONTINUOUS)


def fitted_curve():
    curve = make_curve()
    curve._get_spot_rate(make_ctx(CURVE_DATE, CAL), QUERY_DATES[0])
    return curve


def instrument_terms(instrument):
    terms = [instrument._get_issuer(), instrument._get_currency(), instrument._get_issue_date(),
             instrument._get_maturity_date(), instrument._get_bdc(), instrument._get_dcm(),
             instrument._get_calendar(), instrument._get_quote(), instrument._get_quote_type(),
             repr(instrument._get_settlement_lag())]
    if isinstance(instrument, rates.Bond):
        terms += [instrument._get_dated_date(), instrument._get_coupon_rate(),
                  repr(instrument._get_pay_freq()), instrument._get_end_of_month(),
                  instrument._get_first_coupon_date()]
    return terms


def bill_state(bill):
    return instrument_terms(bill), bill._price(make_ctx(datetime.date(2024, 1, 2), CAL))


def bond_state(bond):
    ctx = make_ctx(datetime.date(2021, 5, 4), CAL)
    return instrument_terms(bond), bond._dirty_price(ctx), bond._yield(ctx), bond._flows(ctx)


def curve_spot_rates(curve):
    # One evaluation allowed: a curve that had to fit would fail, so a fitted copy must answer
    # from the fit it carried.
    ctx = make_ctx(CURVE_DATE, CAL, max_evaluations=1)
    return [curve._get_spot_rate(ctx, day) for day in QUERY_DATES]


def unfitted_curve_state(curve):
    # Both fit from the same seed on the same quotes: the same numbers, bit for bit.
    ctx = make_ctx(CURVE_DATE, CAL)
    return repr(curve), [curve._get_spot_rate(ctx, day) for day in QUERY_DATES]


def context_with_calendars():
    xmas = tdate.HolidayCalendar("XMAS", [datetime.date(2024, 12, 25), datetime.date(2024, 12, 26)],
                                 (tdate.Weekday.FRIDAY, tdate.Weekday.SATURDAY))
    return make_ctx(CURVE_DATE, CAL, calendars={"XMAS": xmas})


def context_state(ctx):
    names = ["CAL", "XMAS"]
    return (ctx.market_date, ctx.get_calibration_config(), repr(ctx), ctx.get_calendars(names),
            [repr(calendar) for calendar in ctx.get_calendars(names)])


def report_fields(report):
    return (report.method, report.converged, report.status, report.message, report.evaluations,
            report.model, report.market_prices, report.model_prices, report.price_errors,
            report.rms_price_error, report.max_abs_price_error, report.stale, repr(report))


def stale_report():
    instruments = curve_instruments()
    curve = make_curve(instruments)
    ctx = make_ctx(CURVE_DATE, CAL)
    curve.fit_report(ctx)
    instruments[0]._set_quote(instruments[0]._get_quote() + 0.001, instruments[0]._get_quote_type())
    report = curve.fit_report(ctx)
    assert report.stale
    return report


# (builder, what must survive duplication): every class the module registers, but the
# enumerations and HolidayCalendar (their own tests cover them) and the abstract bases.
SAMPLES = {
    "Tenor": (lambda: tdate.Tenor("-18m"), lambda t: (t, repr(t))),
    "CalibrationConfig": (lambda: core.CalibrationConfig(250, 1e-8), lambda c: (c, repr(c))),
    "CalibrationConfig-global": (
        lambda: core.CalibrationConfig(250, 1e-8, method=core.CalibrationMethod.GLOBAL),
        lambda c: (c, repr(c), c.method)),
    "EvaluationContext": (context_with_calendars, context_state),
    "NielsonSiegelSvenssonModel": (lambda: NSS(0.045, -0.008, 0.01, -0.02, 1.5, 7.25),
                                   lambda m: (m, repr(m))),
    "Bill": (lambda: make_bill(quote=0.97, quote_type=rates.QuoteType.PRICE), bill_state),
    "Bond": (lambda: make_bond(quote=0.031, quote_type=rates.QuoteType.RATE), bond_state),
    "Bond-options": (lambda: rates.Bond(*bond_arguments(dated=datetime.date(2019, 10, 31)),
                                        end_of_month=True,
                                        first_coupon_date=datetime.date(2020, 6, 30)),
                     bond_state),
    "NSSBondCurve": (make_curve, unfitted_curve_state),
    "NSSBondCurve-fitted": (fitted_curve, curve_spot_rates),
    "FitReport": (lambda: fitted_curve().fit_report(make_ctx(CURVE_DATE, CAL)), report_fields),
    "FitReport-stale": (stale_report, report_fields),
}


@pytest.mark.parametrize("duplicate", DUPLICATORS)
@pytest.mark.parametrize("kind", SAMPLES)
def test_duplicate_keeps_the_value(kind, duplicate):
    build, state = SAMPLES[kind]
    original = build()
    twin = duplicate(original)
    assert twin is not original
    assert type(twin) is type(original)
    assert state(twin) == state(original)


def test_fitted_curve_without_its_fit_would_refit():
    # The check above relies on this: an unfitted curve cannot fit in one evaluation.
    with pytest.raises(RuntimeError, match=re.escape("Calibration failed!")):
        curve_spot_rates(make_curve())


@pytest.mark.parametrize("duplicate", DUPLICATORS)
def test_fitted_curve_keeps_its_parameters_bit_for_bit(duplicate):
    original = fitted_curve()
    twin = duplicate(original)
    assert twin.calibrated
    assert twin.model == original.model
    assert curve_spot_rates(twin) == curve_spot_rates(original)


@pytest.mark.parametrize("duplicate", DUPLICATORS)
def test_fitted_curve_keeps_the_record_of_its_search(duplicate):
    original = fitted_curve()
    ctx = make_ctx(CURVE_DATE, CAL)
    mine, theirs = original.fit_report(ctx), duplicate(original).fit_report(ctx)
    assert (theirs.method, theirs.status, theirs.evaluations, theirs.converged) == (
        mine.method, mine.status, mine.evaluations, mine.converged)
    assert theirs.model == mine.model


@pytest.mark.parametrize("duplicate", DUPLICATORS)
def test_a_restored_curve_is_fitted_to_the_quotes_it_carries(duplicate):
    # A requote before the copy travels with the instruments; the copy's fit is taken to be of
    # the quotes it arrived with, while the original still knows its fit is stale.
    instruments = curve_instruments()
    original = make_curve(instruments)
    ctx = make_ctx(CURVE_DATE, CAL)
    original.fit_report(ctx)
    instruments[0]._set_quote(instruments[0]._get_quote() + 0.001, instruments[0]._get_quote_type())
    assert original.fit_report(ctx).stale
    assert not duplicate(original).fit_report(ctx).stale


@pytest.mark.parametrize("duplicate", DUPLICATORS)
def test_unfitted_curve_stays_unfitted_with_its_seed(duplicate):
    twin = duplicate(make_curve())
    assert not twin.calibrated
    assert twin.model == NSS(*SEED)


@pytest.mark.parametrize("protocol", PROTOCOLS)
def test_curve_and_its_instruments_stay_shared(protocol):
    instruments = curve_instruments()
    curve, copies = pickle.loads(pickle.dumps((make_curve(instruments), instruments), protocol))
    curve._set_quotes([(0.95, DIRTY)])
    assert copies[0]._get_quote() == 0.95
    assert instruments[0]._get_quote() != 0.95


def test_shallow_copy_shares_the_instruments():
    instruments = curve_instruments()
    copy.copy(make_curve(instruments))._set_quotes([(0.95, DIRTY)])
    assert instruments[0]._get_quote() == 0.95


def test_deep_copy_has_instruments_of_its_own():
    instruments = curve_instruments()
    copy.deepcopy(make_curve(instruments))._set_quotes([(0.95, DIRTY)])
    assert instruments[0]._get_quote() != 0.95


def test_restoring_a_state_of_the_wrong_shape_is_a_type_error():
    with pytest.raises(TypeError, match="incompatible function arguments"):
        make_curve().__setstate__(("not a model", None))


def fitted_state(**changes):
    """A fitted curve's native state, with the named fields changed."""
    fields = dict(zip(("model", "calibrated", "method", "status", "evaluations", "converged",
                       "weights", "outliers", "fixed_decay_times"),
                      fitted_curve().__reduce__()[2][0]))
    fields.update(changes)
    return tuple(fields.values())


def model_with(**parameters):
    return NSS(*{**dict(zip(("beta0", "beta1", "beta2", "beta3", "tau1", "tau2"), SEED)),
                 **parameters}.values())


@pytest.mark.parametrize(
    ("state", "fault"),
    [
        pytest.param(fitted_state(evaluations=-1), "its evaluation count is negative",
                     id="negative-evaluations"),
        pytest.param(fitted_state(calibrated=False, evaluations=-5),
                     "its evaluation count is negative", id="negative-evaluations-uncalibrated"),
        pytest.param(fitted_state(converged=False),
                     "it is calibrated by a fit that did not converge", id="calibrated-unconverged"),
        *[pytest.param(fitted_state(model=model_with(**{name: value})),
                       "its calibrated model has a parameter that is not finite",
                       id=f"{name}-{value}")
          for name in ("beta0", "beta3", "tau1", "tau2")
          for value in (float("nan"), float("inf"), float("-inf"))],
        *[pytest.param(fitted_state(model=model_with(**{name: value})),
                       "its calibrated model has a decay time that is not positive",
                       id=f"{name}-{value}")
          for name in ("tau1", "tau2") for value in (0.0, -0.0, -2.0)],
    ],
)
def test_restoring_a_state_no_curve_holds_is_refused_and_changes_nothing(state, fault):
    curve = fitted_curve()
    before = curve.__reduce__()[2]
    rates_before = curve_spot_rates(curve)
    with pytest.raises(ValueError, match=f"^{re.escape('Cannot restore a curve state: ' + fault)}$"):
        curve.__setstate__((state, {"desk": "rates"}))
    assert curve.__reduce__()[2] == before
    assert curve_spot_rates(curve) == rates_before
    assert not hasattr(curve, "desk")


@pytest.mark.parametrize(
    "state",
    [
        # A seed, or the last iterate of a failed search, may hold anything: the next query
        # fits again.
        pytest.param(fitted_state(calibrated=False, converged=False,
                                  model=model_with(beta0=float("nan"), tau1=-1.0)),
                     id="uncalibrated-anything"),
        pytest.param(fitted_state(calibrated=False), id="uncalibrated-after-a-fit"),
        pytest.param(fitted_state(), id="fitted"),
    ],
)
def test_restoring_a_state_a_curve_can_hold_is_accepted(state):
    curve = make_curve()
    curve.__setstate__((state, None))
    assert repr(curve.__reduce__()[2][0]) == repr(state)  # by repr: NaN equals no NaN


def test_curve_with_missing_instrument_pickles():
    curve = make_curve([None] + curve_instruments())
    assert repr(pickle.loads(pickle.dumps(curve))) == repr(curve)


def test_requoted_instrument_travels_with_its_new_quote():
    bond = make_bond()
    bond._set_quote(0.97, DIRTY)
    twin = pickle.loads(pickle.dumps(bond))
    assert (twin._get_quote(), twin._get_quote_type()) == (0.97, DIRTY)


def pickled_globals(value, protocol):
    """The names of the globals a pickle of `value` refers to."""
    names, strings = [], []
    for opcode, argument, _ in pickletools.genops(pickle.dumps(value, protocol)):
        if opcode.name in ("GLOBAL", "INST"):
            names.append(argument.replace(" ", "."))
        elif opcode.name == "STACK_GLOBAL":
            names.append(".".join(strings[-2:]))
        elif isinstance(argument, str):
            strings.append(argument)
    return names


INSTRUMENTS = {
    "Bill": make_bill,
    "Bond": make_bond,
    "Bond-options": lambda: rates.Bond(*bond_arguments(dated=datetime.date(2019, 10, 31)),
                                       end_of_month=True,
                                       first_coupon_date=datetime.date(2020, 6, 30)),
}


@pytest.mark.parametrize("protocol", PROTOCOLS)
@pytest.mark.parametrize("kind", INSTRUMENTS)
def test_instrument_pickles_as_plain_values(kind, protocol):
    # A book of instruments pickles at the cost of its numbers and texts: no enumeration, tenor
    # or date reduces on its own, each naming its class.
    instrument = INSTRUMENTS[kind]()
    # (Protocols 0 to 2 write copyreg by its Python 2 name.)
    assert set(pickled_globals(instrument, protocol)) <= {
        f"tarnbeck.rates.{type(instrument).__name__}", "copyreg.__newobj__",
        "copy_reg.__newobj__"}


# Pickles written while instruments pickled as their constructor call still load.
OLD_PICKLES = [
    pytest.param(
        b"\x80\x02ctarnbeck.rates\nBill\nq\x00(X\x08\x00\x00\x00TREASURYq\x01X\x03\x00\x00\x00EURq"
        b"\x02cdatetime\ndate\nq\x03c_codecs\nencode\nq\x04X\x05\x00\x00\x00\x07\xc3\xa7\n\x03q\x05X"
        b"\x06\x00\x00\x00latin1q\x06\x86q\x07Rq\x08\x85q\tRq\nh\x03h\x04X\x05\x00\x00\x00\x07\xc3\xa8"
        b"\x04\x01q\x0bh\x06\x86q\x0cRq\r\x85q\x0eRq\x0fctarnbeck.date\nBDC\nq\x10K\x01\x85q\x11Rq"
        b"\x12ctarnbeck.date\nDCM\nq\x13K\x01\x85q\x14Rq\x15X\x03\x00\x00\x00CALq\x16G?\xa9\x99"
        b"\x99\x99\x99\x99\x9actarnbeck.rates\nQuoteType\nq\x17K\x00\x85q\x18Rq\x19G@Y\x00\x00"
        b"\x00\x00\x00\x00ctarnbeck.date\nTenor\nq\x1aX\x02\x00\x00\x000Dq\x1b\x85q\x1cRq\x1dtq"
        b"\x1eRq\x1f.",
        "Bill", id="Bill"),
    pytest.param(
        b"\x80\x02cfunctools\npartial\nq\x00ctarnbeck.rates\nBond\nq\x01\x85q\x02Rq\x03(h\x01)}q"
        b"\x04(X\x0c\x00\x00\x00end_of_monthq\x05\x88X\x11\x00\x00\x00first_coupon_dateq\x06cdatetime"
        b"\ndate\nq\x07c_codecs\nencode\nq\x08X\x05\x00\x00\x00\x07\xc3\xa4\x06\x1eq\tX\x06\x00"
        b"\x00\x00latin1q\n\x86q\x0bRq\x0c\x85q\rRq\x0euNtq\x0fb(X\x08\x00\x00\x00TREASURYq\x10X"
        b"\x03\x00\x00\x00EURq\x11h\x07h\x08X\x05\x00\x00\x00\x07\xc3\xa3\n\x1fq\x12h\n\x86q\x13"
        b"Rq\x14\x85q\x15Rq\x16h\x07h\x08X\x05\x00\x00\x00\x07\xc3\xa3\n\x1fq\x17h\n\x86q\x18Rq"
        b"\x19\x85q\x1aRq\x1bh\x07h\x08X\x05\x00\x00\x00\x07\xc3\xa7\x01\x0fq\x1ch\n\x86q\x1dRq"
        b"\x1e\x85q\x1fRq ctarnbeck.date\nBDC\nq!K\x01\x85q\"Rq#ctarnbeck.date\nDCM\nq$K\x01\x85q%Rq&X"
        b"\x03\x00\x00\x00CALq\'G?\xf0\x00\x00\x00\x00\x00\x00G?\xa9\x99\x99\x99\x99\x99\x9ac"
        b"tarnbeck.rates\nQuoteType\nq(K\x03\x85q)Rq*G@Y\x00\x00\x00\x00\x00\x00ctarnbeck.date\nTenor"
        b"\nq+X\x02\x00\x00\x000Dq,\x85q-Rq.h+X\x02\x00\x00\x006Mq/\x85q0Rq1ctarnbeck.rates\nYield"
        b"CalcType\nq2K\x04\x85q3Rq4tq5Rq6.",
        "Bond-options", id="Bond-options"),
]


@pytest.mark.parametrize(("data", "kind"), OLD_PICKLES)
def test_old_instrument_pickles_still_load(data, kind):
    assert instrument_terms(pickle.loads(data)) == instrument_terms(INSTRUMENTS[kind]())


def instrument_payload(kind, **changes):
    """The plain values an instrument pickles, with the items at the given positions changed."""
    values = list(INSTRUMENTS[kind]().__reduce__()[2][0])
    for position, value in changes.items():
        values[int(position.lstrip("_"))] = value
    return tuple(values)


@pytest.mark.parametrize(
    ("kind", "payload", "message"),
    [
        pytest.param("Bond", instrument_payload("Bond")[:-1],
                     "Cannot restore a Bond state: it holds 18 values, not 19", id="Bond-short"),
        pytest.param("Bond", instrument_payload("Bond")[:16],
                     "Cannot restore a Bond state: it holds 16 values, not 19",
                     id="Bond-shorter-than-before-ex-coupon"),
        pytest.param("Bill", instrument_payload("Bill") + (1,),
                     "Cannot restore a Bill state: it holds 12 values, not 11", id="Bill-long"),
        pytest.param("Bond", instrument_payload("Bond", _4=-719163),
                     "Cannot restore a date from day number -719163: it lies outside the years "
                     "1 to 9999", id="before-year-1"),
        pytest.param("Bill", instrument_payload("Bill", _3=2932897),
                     "Cannot restore a date from day number 2932897: it lies outside the years "
                     "1 to 9999", id="after-year-9999"),
        pytest.param("Bond", instrument_payload("Bond", _13="6Q"), "6Q", id="bad-tenor"),
    ],
)
def test_restoring_an_instrument_from_bad_values_is_a_value_error(kind, payload, message):
    cls = type(INSTRUMENTS[kind]())
    with pytest.raises(ValueError, match=re.escape(message)):
        cls.__new__(cls).__setstate__((payload, None))


@pytest.mark.parametrize("kind", INSTRUMENTS)
def test_restoring_into_a_built_instrument_is_refused(kind):
    instrument = INSTRUMENTS[kind]()
    with pytest.raises(TypeError, match="cannot restore the state of an initialised "):
        instrument.__setstate__(instrument.__reduce__()[2])


class TaggedBond(rates.Bond):
    """A Python subclass whose instances take attributes."""


@pytest.mark.parametrize("duplicate", DUPLICATORS)
def test_subclass_keeps_its_class_and_attributes(duplicate):
    bond = rebuilt_as(make_bond(), TaggedBond)
    bond.desk = ["rates", "EUR"]
    twin = duplicate(bond)
    assert type(twin) is TaggedBond
    assert twin.desk == ["rates", "EUR"]
    assert instrument_terms(twin) == instrument_terms(bond)


# Every class that has instances of its own, for the subclass tests: the samples above, the
# calendar and each enumeration.
SUBCLASS_SAMPLES = {
    **SAMPLES,
    "HolidayCalendar": (lambda: context_with_calendars().get_calendar("XMAS"),
                        lambda c: (c, c.name, c.holidays, c.weekend)),
    "HolidayCalendar-default": (tdate.HolidayCalendar, lambda c: (c, c.name, c.holidays)),
    **{cls.__name__: (lambda cls=cls: cls(max(member.value for member in cls.__members__.values())),
                      lambda e: (int(e), e.name))
       for cls in (tdate.BDC, tdate.DCM, tdate.Weekday, rates.QuoteType, rates.YieldCalcType,
                   rates.DiscountingType, core.CalibrationMethod)},
}

# Python subclasses, each kind of instance state: an instance dictionary, __slots__, or both.
# They live at module level, where pickle finds a class by its name.
SUBCLASS_BODIES = {
    "dict": {},
    "slots": {"__slots__": ("desk", "book")},
    "slots-and-dict": {"__slots__": ("desk", "__dict__")},
}


def subclass(kind, body):
    base = type(SUBCLASS_SAMPLES[kind][0]())
    name = f"Sub{base.__name__}_{body.replace('-', '_')}"
    if name not in globals():
        cls = type(name, (base,), dict(SUBCLASS_BODIES[body]))
        cls.__module__ = __name__
        globals()[name] = cls
    return globals()[name]


@pytest.mark.parametrize("duplicate", DUPLICATORS)
@pytest.mark.parametrize("body", SUBCLASS_BODIES)
@pytest.mark.parametrize("kind", SUBCLASS_SAMPLES)
def test_subclass_keeps_its_attributes_and_slots(kind, body, duplicate):
    build, state = SUBCLASS_SAMPLES[kind]
    cls = subclass(kind, body)
    obj = rebuilt_as(build(), cls)
    obj.desk = ["rates", "EUR"]
    if body == "slots-and-dict":
        obj.limit = 5
    twin = duplicate(obj)
    assert type(twin) is cls
    assert twin.desk == ["rates", "EUR"]
    assert not hasattr(twin, "book")  # an empty slot stays empty
    if body == "slots-and-dict":
        assert twin.limit == 5
    if duplicate is copy.deepcopy:
        assert twin.desk is not obj.desk
    assert state(twin) == state(obj)


@pytest.mark.parametrize("protocol", PROTOCOLS)
@pytest.mark.parametrize("cls", list(registered_classes()), ids=lambda cls: cls.__name__)
def test_no_protocol_aborts_on_an_uninitialised_instance(cls, protocol):
    # Every class, today's and tomorrow's: the abstract bases, and anything pickling cannot
    # rebuild, raise TypeError rather than reaching copyreg's fallback (which aborted).
    with pytest.raises(TypeError):
        pickle.dumps(cls.__new__(cls), protocol)


# Equality and hashing of the value types.
@pytest.mark.parametrize(
    ("left", "right", "equal"),
    [
        pytest.param("6M", "6M", True, id="same-text"),
        pytest.param("6m", "06M", True, id="same-count"),
        pytest.param("-0D", "0D", True, id="minus-zero"),
        pytest.param("12M", "1Y", False, id="not-normalised"),
        pytest.param("7D", "1W", False, id="days-are-not-weeks"),
        pytest.param("3M", "-3M", False, id="sign"),
    ],
)
def test_tenor_equality_follows_the_counts(left, right, equal):
    assert (tdate.Tenor(left) == tdate.Tenor(right)) is equal
    assert (tdate.Tenor(left) != tdate.Tenor(right)) is not equal
    if equal:
        assert hash(tdate.Tenor(left)) == hash(tdate.Tenor(right))


@pytest.mark.parametrize(
    ("other", "equal"),
    [
        pytest.param(core.CalibrationConfig(100, 1e-6), True, id="same"),
        pytest.param(core.CalibrationConfig(101, 1e-6), False, id="evaluations"),
        pytest.param(core.CalibrationConfig(100, 1e-7), False, id="tolerance"),
        pytest.param(core.CalibrationConfig(100, 1e-6, method=LOCAL), True,
                     id="method-default-given"),
        pytest.param(core.CalibrationConfig(100, 1e-6, method=GLOBAL), False, id="method"),
    ],
)
def test_config_equality_and_hash(other, equal):
    config = core.CalibrationConfig(100, 1e-6)
    assert (config == other) is equal
    if equal:
        assert hash(config) == hash(other)


def test_value_types_work_as_keys():
    by_tenor = {tdate.Tenor("3M"): "quarterly", tdate.Tenor("6M"): "semi-annual"}
    assert by_tenor[tdate.Tenor("6m")] == "semi-annual"
    assert len({core.CalibrationConfig(100, 1e-6), core.CalibrationConfig(100, 1e-6)}) == 1


@pytest.mark.parametrize(
    "value",
    [tdate.Tenor("3M"), core.CalibrationConfig(100, 1e-6), NSS(*SEED)],
    ids=["Tenor", "CalibrationConfig", "NielsonSiegelSvenssonModel"],
)
def test_equality_with_another_type_is_false(value):
    assert value != "3M"
    assert value != 3
    assert not value == None  # noqa: E711 (the operator itself is under test)


def test_model_equality_follows_the_parameters():
    model = NSS(*SEED)
    assert model == NSS(*SEED)
    model.tau2 = 5.5
    assert model != NSS(*SEED)
    assert NSS(float("nan"), *SEED[1:]) != NSS(float("nan"), *SEED[1:])


def test_model_changes_in_place_so_it_has_no_hash():
    with pytest.raises(TypeError, match="unhashable"):
        hash(NSS(*SEED))


# repr: the call that rebuilds the object; instruments short.
@pytest.mark.parametrize(
    ("value", "text"),
    [
        pytest.param(tdate.Tenor("6M"), "Tenor('6M')", id="Tenor"),
        pytest.param(core.CalibrationConfig(100, 1e-6), "CalibrationConfig(100, 1e-06)",
                     id="CalibrationConfig"),
        pytest.param(core.CalibrationConfig(100, 1e-6, method=GLOBAL),
                     "CalibrationConfig(100, 1e-06, method=CalibrationMethod.GLOBAL)",
                     id="CalibrationConfig-method"),
        pytest.param(NSS(0.045, -0.008, 0.01, 0.0, 1.5, 7.0),
                     "NielsonSiegelSvenssonModel(0.045, -0.008, 0.01, 0.0, 1.5, 7.0)",
                     id="NielsonSiegelSvenssonModel"),
        pytest.param(make_ctx(CURVE_DATE),
                     "EvaluationContext(datetime.date(2024, 6, 3), CalibrationConfig(10000, 1e-06))",
                     id="EvaluationContext"),
        pytest.param(make_ctx(CURVE_DATE, "B", "A"),
                     "EvaluationContext(datetime.date(2024, 6, 3), CalibrationConfig(10000, 1e-06))"
                     " with calendars ['A', 'B']",
                     id="EvaluationContext-calendars"),
        pytest.param(make_bill(), "<Bill 'TREASURY' maturing 2024-04-01 quoted 0.05 RATE>",
                     id="Bill"),
        pytest.param(make_bond(), "<Bond 'TREASURY' 0.05 maturing 2023-01-15 quoted 1.0 CLEAN_PRICE>",
                     id="Bond"),
        pytest.param(rebuilt_as(make_bond(), TaggedBond),
                     "<TaggedBond 'TREASURY' 0.05 maturing 2023-01-15 quoted 1.0 CLEAN_PRICE>",
                     id="Bond-subclass"),
        pytest.param(make_curve([make_bill(), None]),
                     "NSSBondCurve('EUR-GOVT', datetime.date(2024, 6, 3), "
                     "NielsonSiegelSvenssonModel(0.03, -0.01, 0.01, 0.01, 1.0, 5.0), DCM.ACT_365F, "
                     "[2 instruments], DiscountingType.CONTINUOUS)",
                     id="NSSBondCurve"),
    ],
)
def test_repr(value, text):
    assert repr(value) == text


@pytest.mark.parametrize(
    "value",
    [tdate.Tenor("-18m"), core.CalibrationConfig(7, 0.5),
     core.CalibrationConfig(7, 0.5, method=GLOBAL), NSS(0.1, 0.2, 0.3, 0.4, 0.5, 0.6)],
    ids=["Tenor", "CalibrationConfig", "CalibrationConfig-method", "NielsonSiegelSvenssonModel"],
)
def test_repr_rebuilds_the_value(value):
    namespace = {"Tenor": tdate.Tenor, "CalibrationConfig": core.CalibrationConfig,
                 "CalibrationMethod": core.CalibrationMethod, "NielsonSiegelSvenssonModel": NSS}
    assert eval(repr(value), namespace) == value  # noqa: S307 (our own repr)
