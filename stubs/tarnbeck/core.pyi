import datetime
from typing import ClassVar, Literal

from ._native import _DateArg, _Enum, _NativeType
from .date import HolidayCalendar

class CalibrationMethod(_Enum):
    """How a curve fit searches: LOCAL, Levenberg-Marquardt from the curve's seed (the
    default), on each instrument's own clock (flow times from its settlement under its own day
    count); GLOBAL, a search over many starts first, on the curve's clock (times from the curve
    date under the curve's day count, each price the flows' value at settlement, sum of amount x
    df(payment) / df(settlement)), so that its model prices are those of the fitted curve; of the
    starts that price the quotes equally well (objectives within a relative 1e-6 of the best), the
    one closest to the curve's seed. GLOBAL keeps the decay times apart unless nearly equal ones
    price clearly better, and never returns a beta beyond 10 (1,000 %) in size."""

    LOCAL: ClassVar[CalibrationMethod]
    GLOBAL: ClassVar[CalibrationMethod]
    __members__: ClassVar[dict[str, CalibrationMethod]]

class CalibrationConfig(metaclass=_NativeType):
    """Settings of curve fits: max_evaluations limits the objective evaluations of a fit;
    tolerance is the global method's stopping tolerance (relative change of the parameters),
    which the local method does not read; method chooses the search. A value: compares,
    hashes, pickles; repr is the call that builds it."""

    def __init__(
        self,
        max_evaluations: int,
        tolerance: float,
        /,
        *,
        method: CalibrationMethod = ...,
        fixed_taus: tuple[float, float] | None = None,
        weights: Literal["duration", "none", "dv01"] | None = None,
        robust: bool = False,
    ) -> None:
        """max_evaluations and tolerance positional; method, fixed_taus, weights and robust
        keyword-only (LOCAL, None, None and False by default). max_evaluations, a whole number, bounds
        the objective evaluations of a whole fit: of its one search (LOCAL) or of all starts and
        searches together (GLOBAL). tolerance is the GLOBAL fit's stopping tolerance on the relative
        change of the parameters (1e-6, say); the LOCAL fit keeps its own. A fit fails ("Calibration failed!") with
        max_evaluations below 1 and, by the global method, with a negative or NaN tolerance. ValueError
        for weights other than "duration", "none" or "dv01", and for fixed_taus, weights or robust with
        the LOCAL method."""
    @property
    def method(self) -> CalibrationMethod:
        """The search a fit runs."""
    @property
    def fixed_taus(self) -> tuple[float, float] | None:
        """GLOBAL only: (tau1, tau2) in years, each within [0.05, 100], held fixed while the four
        betas are fitted; None (the default) searches the decay times too. ValueError for times out of
        bounds or with another method."""
    @property
    def weights(self) -> Literal["duration", "none", "dv01"] | None:
        """GLOBAL only: what each instrument's price error is multiplied by in the fit (its square
        weighs it in the sum of squares). "duration": 1 / duration, close to a yield error; "none": 1,
        price errors as they are; "dv01": 1 / (price x duration), the yield error to first order (the
        sum of squares weighs by 1 / DV01 squared). None (the default) is the method's own,
        "duration". A curve's own weights override it."""
    @property
    def robust(self) -> bool:
        """GLOBAL only: after the fit, instruments whose yield residuals (plain, or as a fit without
        them would leave them) lie more than 3 robust standard deviations (1.4826 x the median absolute
        deviation) and more than 1 bp from the median are left out and the curve fitted again, until
        the set left out settles (at most 5 rounds); at least six instruments and half of them are
        kept. The report lists them in outliers."""
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class EvaluationContext(metaclass=_NativeType):
    """What every valuation receives: the market date, holiday calendars by name and the
    calibration settings. Valuations never store it; each reads a copy taken when it starts.
    Pickles and copies with its calendars."""

    def __init__(self, market_date: _DateArg, config: CalibrationConfig, /) -> None:
        """A context on market_date with the settings config and no calendar yet. market_date is
        the date valuations start from (an instrument settles its settlement lag after it, rolled on
        its calendar); config, a CalibrationConfig, is copied and read by every curve fit given this
        context. Calendars come afterwards, by name, through set_calendars."""
    @property
    def market_date(self) -> datetime.date:
        """The date valuations settle from."""
    def get_calendar(self, name: str, /) -> HolidayCalendar:
        """A copy of the calendar stored under exactly name; RuntimeError when there is none."""
    def get_calendars(self, names: list[str], /) -> list[HolidayCalendar]:
        """Copies of the calendars under names, in order; RuntimeError for a missing one."""
    def get_calibration_config(self) -> CalibrationConfig:
        """A copy of the settings."""
    def set_calendars(self, calendars: dict[str, HolidayCalendar], /) -> None:
        """Stores copies under the given names, replacing those already there; removes none."""
