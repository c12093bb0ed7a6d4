import datetime
from collections.abc import Iterable
from typing import ClassVar, overload

from ._native import _DateArg, _Enum, _NativeType

class Tenor(metaclass=_NativeType):
    """A signed length of time: an optional minus sign, decimal digits and one unit letter,
    Y, M, W or D in either case ("3M", "-1Y", "2W", "10D"). Counts are never normalised
    (12M stays twelve months); tenors are equal when their counts are: Tenor("6m") ==
    Tenor("06M"), Tenor("12M") != Tenor("1Y"). Pickles, copies; repr is the call that builds it."""

    def __init__(self, text: str, /) -> None:
        """ValueError "<text> can't be parsed into a valid tenor" for any other text;
        IndexError "stoi argument out of range" for a count outside 32 bits."""
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class HolidayCalendar(metaclass=_NativeType):
    """Weekend days plus dated holidays; every other day is a business day. Calendars compare
    equal when they have the same name and close on the same days, print as the call that
    rebuilds them, and pickle and copy."""

    @overload
    def __init__(self) -> None: ...
    @overload
    def __init__(
        self,
        name: str,
        holidays: Iterable[datetime.date],
        /,
        weekend: Iterable[Weekday | int] = (Weekday.SATURDAY, Weekday.SUNDAY),
    ) -> None: ...
    @property
    def name(self) -> str:
        """The calendar's name."""
    @property
    def holidays(self) -> tuple[datetime.date, ...]:
        """The holidays, sorted, each date once."""
    @property
    def weekend(self) -> tuple[Weekday, ...]:
        """The weekend days, as Weekday members."""
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...
    def __reduce__(
        self,
    ) -> tuple[type[HolidayCalendar], tuple[str, list[datetime.date], tuple[Weekday, ...]]]: ...

class BDC(_Enum):
    """Business-day conventions: NO_ADJ keeps the date, FOLLOWING rolls to the next business
    day, MODIFIED_FOLLOWING too unless that leaves the month (then the previous one),
    PRECEEDING (so spelled; callers rely on it) to the previous business day."""

    NO_ADJ: ClassVar[BDC]
    FOLLOWING: ClassVar[BDC]
    MODIFIED_FOLLOWING: ClassVar[BDC]
    PRECEEDING: ClassVar[BDC]
    __members__: ClassVar[dict[str, BDC]]

class DCM(_Enum):
    """Day counts for year fractions, D being the actual days: ACT_360 is D/360, ACT_365F D/365,
    ACT_365 D/366 when the end date's year is a leap year else D/365, ACT_ACT the days in each
    calendar year over that year's length (ISDA; bonds use ACT/ACT ICMA for coupons). The
    THIRTY_ members count months of 30 days over a 360-day year: 30/360 US (SIA), 30/360 bond
    basis, 30E/360 (Eurobond basis) and 30E/360 ISDA."""

    ACT_ACT: ClassVar[DCM]
    ACT_360: ClassVar[DCM]
    ACT_365: ClassVar[DCM]
    ACT_365F: ClassVar[DCM]
    THIRTY_360_US: ClassVar[DCM]
    THIRTY_360_BOND_BASIS: ClassVar[DCM]
    THIRTY_E_360: ClassVar[DCM]
    THIRTY_E_360_ISDA: ClassVar[DCM]
    __members__: ClassVar[dict[str, DCM]]

def add_tenor(
    date: _DateArg, tenor: Tenor, calendar: HolidayCalendar, bdc: BDC, /
) -> datetime.date:
    """Add a Tenor to a sepcific date

    The date moved by the tenor's years and months (the day kept: a day the new month
    cannot hold runs into the next month, so 31 January + 1M is 2 or 3 March), then by its
    weeks and days, then rolled by bdc on calendar. RuntimeError when the calendar has no
    business day to roll to; OverflowError naming the result when it is outside years 1 to
    9999."""
def year_frac(start: _DateArg, end: _DateArg, dcm: DCM, /) -> float:
    """Compute the year frac between two dates

    Years from start to end under dcm (negative when end is before start); ValueError
    for a day count that is no member. Under THIRTY_E_360_ISDA an end on the last of
    February counts as the 30th: bills and bonds keep it when it is their maturity date."""

class Weekday(_Enum):
    """Days of the week as a calendar's weekend counts them: SUNDAY 0 to SATURDAY 6."""

    SUNDAY: ClassVar[Weekday]
    MONDAY: ClassVar[Weekday]
    TUESDAY: ClassVar[Weekday]
    WEDNESDAY: ClassVar[Weekday]
    THURSDAY: ClassVar[Weekday]
    FRIDAY: ClassVar[Weekday]
    SATURDAY: ClassVar[Weekday]
    __members__: ClassVar[dict[str, Weekday]]

def market_calendar(market: str, start_year: int, end_year: int) -> HolidayCalendar:
    """Holiday calendar of "US" (SIFMA), "UK" (England and Wales) or "TARGET" for the years
    start_year to end_year, both included, from the optional holidays package
    (tarnbeck[holidays], else ImportError); ValueError for a span the package does not cover."""
