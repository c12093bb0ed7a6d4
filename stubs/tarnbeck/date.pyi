import datetime
from collections.abc import Iterable
from typing import ClassVar, overload

from ._native import _DateArg, _Enum, _NativeType

class Tenor(metaclass=_NativeType):
    def __init__(self, tenor: str, /) -> None: ...
    # Equal when the counts are: Tenor("6m") == Tenor("06M"), Tenor("12M") != Tenor("1Y").
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class HolidayCalendar(metaclass=_NativeType):
    """Weekend days plus dated holidays; every other day is a business day."""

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
    def name(self) -> str: ...
    @property
    def holidays(self) -> tuple[datetime.date, ...]:
        """Sorted, each date once."""
    @property
    def weekend(self) -> tuple[Weekday, ...]: ...
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...
    def __reduce__(
        self,
    ) -> tuple[type[HolidayCalendar], tuple[str, list[datetime.date], tuple[Weekday, ...]]]: ...

class BDC(_Enum):
    NO_ADJ: ClassVar[BDC]
    FOLLOWING: ClassVar[BDC]
    MODIFIED_FOLLOWING: ClassVar[BDC]
    PRECEEDING: ClassVar[BDC]
    __members__: ClassVar[dict[str, BDC]]

class DCM(_Enum):
    ACT_ACT: ClassVar[DCM]
    ACT_360: ClassVar[DCM]
    ACT_365: ClassVar[DCM]
    ACT_365F: ClassVar[DCM]
    __members__: ClassVar[dict[str, DCM]]

def add_tenor(
    date: _DateArg, tenor: Tenor, calendar: HolidayCalendar, bdc: BDC, /
) -> datetime.date: ...
def year_frac(start: _DateArg, end: _DateArg, dcm: DCM, /) -> float: ...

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
    start_year to end_year; needs the extra tarnbeck[holidays], else ImportError."""
