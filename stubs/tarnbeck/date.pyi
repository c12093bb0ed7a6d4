import datetime
from typing import ClassVar

from ._native import _Enum, _NativeType

class Tenor(metaclass=_NativeType):
    def __init__(self, tenor: str, /) -> None: ...

class HolidayCalendar(metaclass=_NativeType):
    def __init__(self) -> None: ...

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
    date: datetime.date, tenor: Tenor, calendar: HolidayCalendar, bdc: BDC, /
) -> datetime.date: ...
def year_frac(start: datetime.date, end: datetime.date, dcm: DCM, /) -> float: ...
