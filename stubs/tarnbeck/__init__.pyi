# Type stubs for the tarnbeck extension module; `make stubtest` checks them against the build.
from . import core as core
from . import date as date
from . import rates as rates

__version__: str
