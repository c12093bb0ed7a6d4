import datetime
from collections.abc import Sequence
from typing import Any, ClassVar, Literal

import numpy as np
import numpy.typing as npt

from ._native import _DateArg, _Enum, _NativeType
from .core import CalibrationMethod, EvaluationContext
from .date import BDC, DCM, Tenor

# (start, end, days, year fraction, payment date)
_SchedulePeriod = tuple[datetime.date, datetime.date, int, float, datetime.date]
# (payment date, time in years, amount)
_CashFlow = tuple[datetime.date, float, float]
# Dates for the array queries: a one-dimensional datetime64 array of days (or of weeks, months
# or years, read as their first day), or any sequence of dates.
_Dates = npt.NDArray[np.datetime64] | Sequence[datetime.date]
_Floats = npt.ArrayLike
_FloatArray = npt.NDArray[np.float64]

class QuoteType(_Enum):
    """What an instrument's quote is: RATE (a bill's discount rate, a bond's yield by its
    measure), SPREAD (accepted, but no valuation reads it), PRICE (a bill's price), CLEAN_PRICE
    and DIRTY_PRICE (a bond's); prices per unit of face value, rates as decimal fractions."""

    RATE: ClassVar[QuoteType]
    SPREAD: ClassVar[QuoteType]
    PRICE: ClassVar[QuoteType]
    CLEAN_PRICE: ClassVar[QuoteType]
    DIRTY_PRICE: ClassVar[QuoteType]
    __members__: ClassVar[dict[str, QuoteType]]

class YieldCalcType(_Enum):
    """A bond's yield measure: CURRENT_YIELD (coupon over clean price), SIMPLE_YIELD (with the
    pull to par spread over the years left), STREET (compounded at the coupon frequency),
    TREASURY (the US Treasury's method: simple interest to the next coupon, compounded
    after)."""

    CURRENT_YIELD: ClassVar[YieldCalcType]
    SIMPLE_YIELD: ClassVar[YieldCalcType]
    STREET: ClassVar[YieldCalcType]
    TREASURY: ClassVar[YieldCalcType]
    __members__: ClassVar[dict[str, YieldCalcType]]

class DiscountingType(_Enum):
    """How a zero rate r at t years discounts: CONTINUOUS exp(-r t), SIMPLE (1 + r) ** -t
    (annual compounding, the name notwithstanding)."""

    CONTINUOUS: ClassVar[DiscountingType]
    SIMPLE: ClassVar[DiscountingType]
    __members__: ClassVar[dict[str, DiscountingType]]

class YieldCurve(metaclass=_NativeType):
    """A zero curve (abstract: NSSBondCurve is the one kind). Rates are annual decimal
    fractions; a date before the curve date raises RuntimeError."""

    def spot_rate(self, context: EvaluationContext, date: _DateArg, /) -> float:
        """The zero rate to date, fitting the curve first if needed."""
    _get_spot_rate = spot_rate
    def discount_factor(self, context: EvaluationContext, date: _DateArg, /) -> float:
        """The discount factor to date, on the curve's discounting type."""
    _get_df = discount_factor
    def forward_rate(
        self, context: EvaluationContext, start: _DateArg, end: _DateArg, /
    ) -> float:
        """The forward rate from start to end implied by the discount factors, on the curve's
        discounting type; with start equal to end, the instantaneous forward rate."""
    _get_fwd = forward_rate
    def set_quotes(self, quotes: Sequence[tuple[float, QuoteType]], /) -> None:
        """Writes the i-th (quote, quote type) pair into the curve's i-th instrument and resets
        the fit to the neutral seed; ValueError, changing nothing, for more pairs than instruments.
        A price quote above 10 warns as set_quote does."""
    _set_quotes = set_quotes
    def zero_rates(self, context: EvaluationContext, dates: _Dates, /) -> _FloatArray:
        """Zero rates for many dates: element i equals spot_rate(context, dates[i]). Fits the
        curve first if needed, runs without the GIL, and fails as the first failing single query
        would. Dates are a one-dimensional datetime64 array of days (weeks, months and years read
        as their first day) or a sequence of datetime.date; finer units, NaT and other types raise
        TypeError, whose note names a refused array's unit and the conversion."""
    def discount_factors(self, context: EvaluationContext, dates: _Dates, /) -> _FloatArray:
        """Discount factors for many dates: element i equals discount_factor(context, dates[i])."""
    def forward_rates(
        self, context: EvaluationContext, starts: _Dates, ends: _Dates, /
    ) -> _FloatArray:
        """Forward rates for pairs of dates: element i equals forward_rate(context, starts[i],
        ends[i]); ValueError when the lengths differ."""
    # Relative value on the curve's clock: each instrument valued with the curve date as the
    # market date, times from the curve date under the curve's day count. A failure names the
    # instrument: "Instrument at position i: " + its message.
    def model_prices(
        self, context: EvaluationContext, instruments: Sequence[DebtInstrument], /
    ) -> _FloatArray:
        """Model dirty prices per unit of face value: each instrument valued with the curve date as
        the market date, its flows discounted by the curve and carried to its settlement date,
        sum(amount x df(payment)) / df(settlement). A failure names the instrument: "Instrument at
        position i: " and its message."""
    def model_yields(
        self, context: EvaluationContext, instruments: Sequence[DebtInstrument], /
    ) -> _FloatArray:
        """Model yields: each instrument's own yield measure at its model dirty price (a bond's
        yield by its yield_calc_type, a bill's discount rate (1 - P) / t), annual decimal fractions."""
    def yield_residuals(
        self, context: EvaluationContext, instruments: Sequence[DebtInstrument], /
    ) -> _FloatArray:
        """Yield residuals in basis points: market yield minus model yield, both at the curve date
        (positive: the instrument yields more than the curve says, it is cheap)."""
    def par_yields(
        self, context: EvaluationContext, maturities: _Dates, /, *, frequency: int = 2
    ) -> _FloatArray:
        """Par yields: the coupon rate (annual decimal) of a bond dated and settling on the curve
        date, maturing on each date, paying frequency coupons a year (ACT/ACT ICMA periods rolled
        forward from the curve date, a short last period), that the curve prices at par. ValueError
        for a frequency other than 1, 2, 3, 4, 6 or 12 and for a maturity not after the curve date."""
    def key_rate_durations(
        self,
        context: EvaluationContext,
        instruments: Sequence[DebtInstrument],
        /,
        *,
        tenors: Sequence[Tenor | str] | None = None,
    ) -> _FloatArray:
        """Key-rate durations in years, shape (instruments, tenors): -(dP/dh)/P of the model dirty
        price for a bump h of the curve's continuously compounded zero rates shaped as the hat on
        each key tenor (default 3M, 1Y, 2Y, 5Y, 10Y, 20Y, 30Y from the curve date; linear in curve
        time between neighbouring keys, flat beyond the first and the last). A row sums to the
        parallel zero-rate duration. Tenors are Tenor objects or their texts; ValueError for none
        or for key dates that do not increase strictly."""

class NielsonSiegelSvenssonModel(metaclass=_NativeType):
    """The Nelson-Siegel-Svensson zero-rate model: level beta0, slope beta1, humps beta2 and
    beta3 (annual decimal fractions) with decay times tau1 and tau2 in years. Compares by its
    parameters (no hash: they change in place); pickles; repr is the call that builds it."""

    beta0: float
    beta1: float
    beta2: float
    beta3: float
    tau1: float
    tau2: float
    def __init__(
        self, beta0: float, beta1: float, beta2: float, beta3: float, tau1: float, tau2: float, /
    ) -> None:
        """A model with the six parameters in this order."""
    # Parameters change in place: equality, but no hash.
    def __eq__(self, other: object) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def spot_rate(self, t: float, /) -> float:
        """The zero rate at t years; at t = 0 the short-rate limit beta0 + beta1."""
    _spot_rate = spot_rate
    def df(self, t: float, discounting_type: DiscountingType, /) -> float:
        """The discount factor at t years: exp(-r t) for CONTINUOUS, (1 + r) ** -t for SIMPLE, r
        being the zero rate at t; RuntimeError for a discounting type no member has."""
    _df = df
    def spot_rates(self, times: _Floats, /) -> _FloatArray:
        """Spot rates for a one-dimensional array of times in years: element i equals
        spot_rate(times[i])."""
    def discount_factors(self, times: _Floats, discounting_type: DiscountingType, /) -> _FloatArray:
        """Discount factors for a one-dimensional array of times in years: element i equals
        df(times[i], discounting_type); an unsupported type raises RuntimeError even for no times."""

class DebtInstrument(metaclass=_NativeType):
    """A quoted bill or bond (abstract). Prices and accrued interest are per unit of face
    value, rates annual decimal fractions, cash-flow amounts in currency (times the face value).
    Valuations settle at the market date plus the settlement lag, rolled on the instrument's
    calendar, which the context must hold (else RuntimeError). Pickles with its terms and
    current quote; repr is a short line."""

    def _get_issuer(self) -> str:
        """The issuer's name."""
    def _get_currency(self) -> str:
        """The currency's code."""
    def _get_issue_date(self) -> datetime.date:
        """The issue date."""
    def _get_maturity_date(self) -> datetime.date:
        """The maturity date, before any business-day roll."""
    def _get_bdc(self) -> BDC:
        """The business-day convention that rolls payment dates."""
    def _get_dcm(self) -> DCM:
        """The day count of accrual."""
    def _get_calendar(self) -> str:
        """The name of the holiday calendar, looked up in the context."""
    def _get_quote(self) -> float:
        """The quote: a price per unit of face value or a rate as a decimal fraction."""
    def _get_quote_type(self) -> QuoteType:
        """What the quote is."""
    def _get_settlement_lag(self) -> Tenor:
        """The tenor from the market date to settlement."""
    def schedule(self, context: EvaluationContext, /) -> list[_SchedulePeriod]:
        """The accrual periods still running at settlement: (start, end, days, year fraction,
        payment date), the first starting at settlement."""
    _schedule = schedule
    def flows(self, context: EvaluationContext, /) -> list[_CashFlow]:
        """The payments after settlement: (payment date, years from settlement, amount)."""
    _flows = flows
    def settlement_date(self, context: EvaluationContext, /) -> datetime.date:
        """The market date plus the settlement lag, rolled on the instrument's calendar."""
    _get_settlement_date = settlement_date
    def set_quote(self, quote: float, quote_type: QuoteType, /) -> None:
        """Replaces the quote and its type; the next valuation reads them. A price quote above 10
        (1,000 % of face) warns with a RuntimeWarning: it is almost surely given in per cent."""
    _set_quote = set_quote
    @property
    def issuer(self) -> str:
        """The issuer's name."""
    @property
    def currency(self) -> str:
        """The currency's code."""
    @property
    def issue_date(self) -> datetime.date:
        """The issue date."""
    @property
    def maturity_date(self) -> datetime.date:
        """The maturity date, before any business-day roll."""
    @property
    def bdc(self) -> BDC:
        """The business-day convention that rolls payment dates."""
    @property
    def dcm(self) -> DCM:
        """The day count of accrual."""
    @property
    def calendar(self) -> str:
        """The name of the holiday calendar, looked up in the context."""
    @property
    def quote(self) -> float:
        """The quote: a price per unit of face value or a rate as a decimal fraction."""
    @property
    def quote_type(self) -> QuoteType:
        """What the quote is."""
    @property
    def settlement_lag(self) -> Tenor:
        """The tenor from the market date to settlement."""

class FitReport(metaclass=_NativeType):
    """How a curve fit went: the method, whether it converged (with the minimiser's status,
    message and evaluations), the model, and per instrument the market and model prices and
    their differences (per unit of face value). Built by NSSBondCurve.fit_report; the
    constructor takes every field in attribute order, so that a report pickles and copies."""

    def __init__(
        self,
        method: CalibrationMethod,
        converged: bool,
        status: int,
        message: str,
        evaluations: int,
        model: NielsonSiegelSvenssonModel,
        market_prices: Sequence[float],
        model_prices: Sequence[float],
        price_errors: Sequence[float],
        rms_price_error: float,
        max_abs_price_error: float,
        /,
        *,
        stale: bool = False,
        weights: Sequence[float] = [],
        outliers: Sequence[int] = [],
        jacobian: npt.ArrayLike | None = None,
        covariance: npt.ArrayLike | None = None,
        condition_number: float = 0.0,
        uncertainty_note: str = "",
        curve_date: _DateArg | None = None,
        day_count: DCM = ...,
        yield_residuals: Sequence[float] = [],
        labels: Sequence[tuple[str, datetime.date]] = [],
    ) -> None:
        """A report with every field given, in attribute order, stale, the fields of the fit's
        uncertainty and the per-instrument yield_residuals and labels keyword-only (what pickling and
        copying call). ValueError for weights that are not one per instrument, a jacobian that is not
        of one row of six per instrument or a covariance that is not 6 x 6."""
    @property
    def method(self) -> CalibrationMethod:
        """The method of the search."""
    @property
    def converged(self) -> bool:
        """Whether the search converged."""
    @property
    def status(self) -> int:
        """The minimiser's status code."""
    @property
    def message(self) -> str:
        """The minimiser's status in words."""
    @property
    def evaluations(self) -> int:
        """How many times the search evaluated its objective."""
    @property
    def model(self) -> NielsonSiegelSvenssonModel:
        """The fitted parameters (the last iterate if not converged)."""
    @property
    def market_prices(self) -> list[float]:
        """Each instrument's market dirty price, per unit of face value, in the curve's order."""
    @property
    def model_prices(self) -> list[float]:
        """Dirty prices per unit of face on the fit's clock: for GLOBAL the curve's own, sum of
        amount x discount_factor(payment) / discount_factor(settlement); for LOCAL each
        instrument's."""
    @property
    def price_errors(self) -> list[float]:
        """Model price less market price, per instrument."""
    @property
    def rms_price_error(self) -> float:
        """The root mean square of the price errors."""
    @property
    def max_abs_price_error(self) -> float:
        """The largest absolute price error."""
    @property
    def stale(self) -> bool:
        """True when an instrument was requoted directly (its set_quote) since the fit: the curve
        keeps a fit until set_quotes, so the listed market prices are not those fitted."""
    @property
    def weights(self) -> list[float]:
        """What each instrument's price error was multiplied by in the fit (its square weighs it
        in the sum of squares): GLOBAL's preset or the curve's own weights, 0 for an instrument a
        robust fit left out; LOCAL's are all 1."""
    @property
    def outliers(self) -> list[int]:
        """The positions of the instruments a robust fit left out, ascending."""
    @property
    def jacobian(self) -> _FloatArray:
        """d model price / d parameter (per unit of face), one row per instrument, the columns in
        parameter order (beta0, beta1, beta2, beta3, tau1, tau2; decay times in years)."""
    @property
    def covariance(self) -> _FloatArray | None:
        """The parameters' covariance, sigma^2 (J^T W J)^-1 with W the squared weights and sigma^2
        the weighted squared price errors over the degrees of freedom (instruments of weight above 0
        less the parameters fitted); 6 x 6, the decay times' rows 0 when they were held. None where it
        would mean little: uncertainty_note says why."""
    @property
    def parameter_errors(self) -> _FloatArray | None:
        """The parameters' standard errors, the square roots of the covariance's diagonal, or None
        with it."""
    @property
    def condition_number(self) -> float:
        """The condition number of J^T W J (of the betas' block when the decay times were held). The
        report gives no covariance when J^T W J scaled to a unit diagonal (free of the parameters'
        units) has a condition number above 1e10."""
    @property
    def uncertainty_note(self) -> str:
        """Empty when the covariance is given; else why it would mean little: the fit did not
        converge, fewer than 3 degrees of freedom, a decay time at the global search's bound (0.05 or
        100 years), or a near-singular J^T W J."""
    @property
    def curve_date(self) -> datetime.date | None:
        """The curve's date, from which zero_rate_errors measures its dates' times."""
    @property
    def day_count(self) -> DCM:
        """The curve's day count, which measures those times."""
    def zero_rate_errors(self, dates: _Dates, /) -> _FloatArray:
        """The zero rates' standard errors at dates (for a confidence band: rate +- z x error),
        sqrt(g^T C g) with g the rate's slopes to the parameters. ValueError with the uncertainty_note
        where there is no covariance; RuntimeError for a date before the curve date."""
    @property
    def yield_residuals(self) -> list[float]:
        """Per instrument, market yield minus model yield in basis points, the yields of the
        report's market and model prices by the instrument's own measure at the curve date
        (positive: cheap to the curve; NaN where a price has no yield). Empty for a report
        built from numbers alone."""
    @property
    def labels(self) -> list[tuple[str, datetime.date]]:
        """Per instrument, (issuer, maturity date)."""
    def to_frame(self) -> Any:
        """The report per instrument as a pandas DataFrame: issuer, maturity, market and model
        price, price error, yield residual in bp and weight. Needs pandas (the optional extra
        tarnbeck[pandas]); ImportError without it."""

class NSSBondCurve(YieldCurve):
    """A Nelson-Siegel-Svensson zero curve fitted by least squares to the prices of its
    instruments, lazily on the first query, measured from curve_date under dcm. It holds the
    very instrument objects given (and writes quotes into them); model is the seed and, once
    fitted, the fit. A fit needs at least six instruments (one per parameter); a GLOBAL fit's betas
    stay within 10 (1,000 %) in size. RuntimeError "Calibration failed!" when a fit does not
    converge, its note saying why (the method, the minimiser's status and evaluations, a NaN
    quote). Pickles with its instruments and its fit."""

    def __init__(
        self,
        name: str,
        curve_date: _DateArg,
        model: NielsonSiegelSvenssonModel,
        dcm: DCM,
        instruments: Sequence[DebtInstrument | None],
        discounting_type: DiscountingType,
        /,
        *,
        weights: Sequence[float] | None = None,
    ) -> None:
        """A curve named name on curve_date, seeded with model, measuring time under dcm and
        discounting by discounting_type; instruments are bills and bonds (a None entry fails the
        fit). weights, keyword-only, weigh the instruments' price errors in a GLOBAL fit in place of
        the config's preset: one per instrument, finite and at least 0 (ValueError otherwise)."""
    @property
    def weights(self) -> list[float] | None:
        """The weights of the instruments' price errors in a GLOBAL fit, one per instrument (0
        leaves one out), in place of the config's preset; None (the default) for the preset's. A
        LOCAL fit refuses them with ValueError."""
    @property
    def model(self) -> NielsonSiegelSvenssonModel:
        """A copy of the parameters: the seed before any fit, the fit once fitted, the last
        iterate after a failed fit."""
    @property
    def calibrated(self) -> bool:
        """Whether the curve holds a converged fit."""
    def fit_report(self, context: EvaluationContext, /) -> FitReport:
        """Fits if needed and reports the fit; a search that does not converge is reported, not
        raised."""

class NSSCurve(YieldCurve):
    """A Nelson-Siegel-Svensson zero curve from given parameters, used as they are (no
    instruments, no fit): a published curve such as a central bank's daily Svensson parameters.
    Measured from curve_date under dcm, as a fitted curve. ValueError for a parameter that is not
    finite or a decay time that is not positive; set_quotes takes only an empty list. Pickles and
    copies."""

    def __init__(
        self,
        name: str,
        curve_date: _DateArg,
        model: NielsonSiegelSvenssonModel,
        dcm: DCM,
        discounting_type: DiscountingType,
        /,
    ) -> None:
        """A curve named name on curve_date, the model's parameters copied, times in years from
        curve_date under dcm, discount factors by discounting_type; the queries refuse dates before
        curve_date. ValueError for a parameter of model that is not finite or a decay time (tau1,
        tau2) that is not positive; RuntimeError for a discounting_type no member has. The curve has
        no instruments: set_quotes refuses any quote with ValueError."""
    @property
    def model(self) -> NielsonSiegelSvenssonModel:
        """A copy of the curve's parameters."""

class Bill(DebtInstrument):
    """A discount bill: the face value paid once at maturity (rolled on its calendar), quoted
    by discount rate (RATE) or price (PRICE)."""

    def __init__(
        self,
        issuer: str,
        currency: str,
        issue_date: _DateArg,
        maturity_date: _DateArg,
        bdc: BDC,
        dcm: DCM,
        calendar: str,
        quote: float,
        quote_type: QuoteType,
        face_value: float,
        settlement_lag: Tenor,
        /,
    ) -> None:
        """All terms positional, in this order. The quote is a price per unit of face value (0.995,
        not 99.5) or a discount rate as a decimal fraction; a price above 10 warns with a
        RuntimeWarning naming the likely intended value, and is used as given. A TypeError's note
        names the argument that does not convert."""
    def price(self, context: EvaluationContext, /) -> float:
        """Price per unit of face value from a RATE (discount rate) or PRICE quote; other quote
        types raise RuntimeError."""
    _price = price
    def _discount_rate(self, context: EvaluationContext, /) -> float:
        """Discount rate from a RATE or PRICE quote."""
    def bank_discount_rate(self, context: EvaluationContext, /) -> float:
        """Bank discount rate (1 - P) / t: the discount from par per year of the bill's day count
        (ACT/360 for US bills), P the price per unit of face value, t the years from settlement (or
        issue) to maturity; a RATE quote is returned as it is. RuntimeError when no time is left or
        the price is not positive, as for the other measures."""
    def money_market_yield(self, context: EvaluationContext, /) -> float:
        """Money-market yield (1 / P - 1) / t: simple interest on the price over the bill's day
        count."""
    def bond_equivalent_yield(self, context: EvaluationContext, /) -> float:
        """The US Treasury's bond-equivalent (coupon-equivalent) yield over r days to maturity
        and a year of y = 365 days (366 when the next twelve months hold a 29 February):
        (1 / P - 1) y / r up to half a year; beyond, the semiannual yield i with
        P (1 + i/2) (1 + (r - y/2) i / y) = 1."""

class Bond(DebtInstrument):
    """A fixed-coupon bond: coupons at coupon_rate (annual decimal fraction) every pay_freq from
    the dated date, the face value at maturity, quoted by yield (RATE) or by clean or dirty
    price."""

    def __init__(
        self,
        issuer: str,
        currency: str,
        issue_date: _DateArg,
        dated_date: _DateArg,
        maturity_date: _DateArg,
        bdc: BDC,
        dcm: DCM,
        calendar: str,
        quote: float,
        coupon_rate: float,
        quote_type: QuoteType,
        face_value: float,
        settlement_lag: Tenor,
        pay_freq: Tenor,
        yield_calc_type: YieldCalcType,
        /,
        *,
        end_of_month: bool = False,
        first_coupon_date: _DateArg | None = None,
        ex_coupon_days: int = 0,
        ex_coupon_business_days: bool = True,
    ) -> None:
        """The fifteen terms positional, in this order; the options keyword-only. With
        end_of_month, an anchor date on the last day of its month makes every coupon date the last
        day of its month. first_coupon_date ends an irregular (short or long) first coupon period
        and anchors the later coupon dates, which otherwise count from the dated date. DCM.ACT_ACT
        is ACT/ACT (ICMA) in the schedule, the accrued interest and the coupon amounts; the flows'
        times are ACT/ACT (ISDA). Prices are per unit of face value (0.995, not 99.5) and rates
        decimal fractions (0.0425, not 4.25): a price quote above 10 or a coupon rate above 1 warns
        with a RuntimeWarning naming the likely intended value, and is used as given. A settlement
        after the record date, ex_coupon_days before a coupon's payment date (business days on the
        bond's calendar, or calendar days with ex_coupon_business_days=False), buys the bond
        ex-coupon: without that coupon, with negative accrued interest. 0 (the default) means no
        ex-coupon period; a negative count is a ValueError. A TypeError's note names the argument that
        does not convert."""
    def _get_dated_date(self) -> datetime.date:
        """The date interest starts to accrue from."""
    def _get_coupon_rate(self) -> float:
        """The annual coupon rate, a decimal fraction."""
    def _get_pay_freq(self) -> Tenor:
        """The coupon period."""
    def _get_end_of_month(self) -> bool:
        """Whether coupon dates follow the month-end rule."""
    def _get_first_coupon_date(self) -> datetime.date | None:
        """The end of an irregular first coupon period, or None."""
    def accrued_interest(self, context: EvaluationContext, /) -> float:
        """Accrued interest per unit of face value at settlement."""
    _accrued_interests = accrued_interest
    def dirty_price(self, context: EvaluationContext, /) -> float:
        """Dirty price per unit of face value, from the quote (a RATE quote is priced by the
        bond's yield measure); RuntimeError for a PRICE or SPREAD quote."""
    _dirty_price = dirty_price
    def clean_price(self, context: EvaluationContext, /) -> float:
        """Dirty price less accrued interest."""
    _clean_price = clean_price
    def yield_(self, context: EvaluationContext, /) -> float:
        """The yield by the bond's measure: a RATE quote itself, else solved from the dirty
        price (Newton's method); RuntimeError when no yield reprices the quote, its note saying why
        (a NaN quote, settlement on the maturity date)."""
    _yield = yield_
    @property
    def dated_date(self) -> datetime.date:
        """The date interest starts to accrue from."""
    @property
    def coupon_rate(self) -> float:
        """The annual coupon rate, a decimal fraction."""
    @property
    def pay_freq(self) -> Tenor:
        """The coupon period."""
    @property
    def end_of_month(self) -> bool:
        """Whether coupon dates follow the month-end rule."""
    @property
    def first_coupon_date(self) -> datetime.date | None:
        """The end of an irregular first coupon period, or None."""
    @property
    def ex_coupon_days(self) -> int:
        """Days from a coupon's record date to its payment date; 0 for no ex-coupon period."""
    @property
    def ex_coupon_business_days(self) -> bool:
        """Whether ex_coupon_days counts business days of the bond's calendar (else calendar
        days)."""
    def modified_duration(self, context: EvaluationContext, /) -> float:
        """Modified duration at the bond's own yield and measure: -(dP/dy)/P of the dirty
        price, in years. RuntimeError for a current yield."""
    def macaulay_duration(self, context: EvaluationContext, /) -> float:
        """Macaulay duration (STREET measure only): the present-value weighted mean time to
        the flows in years, the modified duration times (1 + y/n) (times 1 + w y/n at simple
        interest in the last period)."""
    def convexity(self, context: EvaluationContext, /) -> float:
        """Convexity at the bond's own yield and measure: (d2P/dy2)/P of the dirty price, in
        years squared. RuntimeError for a current yield."""
    def dv01(self, context: EvaluationContext, /) -> float:
        """DV01: -(dP/dy) x 1e-4 of the dirty price per unit of face value, the price gain for
        a 1 bp fall in the bond's yield (positive for a long position)."""
    def yield_value_bp(self, context: EvaluationContext, /) -> float:
        """Yield value of a basis point: the yield change (a decimal) for a price change of
        1e-4 per unit of face value, 1e-4 / -(dP/dy)."""
    def z_spread(
        self,
        context: EvaluationContext,
        curve: YieldCurve,
        /,
        *,
        compounding: Literal["continuous", "periodic"] = "continuous",
    ) -> float:
        """Z-spread to a curve: the constant spread (annual decimal) added to the curve's zero rates
        that reprices the bond's market dirty price, the bond valued with the curve date as the
        market date. compounding="continuous" adds it to continuously compounded zero rates,
        "periodic" to zero rates compounded at the bond's coupon frequency. RuntimeError when no
        spread reprices the price."""

def yields(
    bonds: Sequence[Bond], context: EvaluationContext, /, *, errors: Literal["raise", "nan"] = ...
) -> _FloatArray:
    """Yields of many bonds: element i equals bonds[i].yield_(context). The loop runs
    without the GIL. A failing bond raises its own error class with its position in front
    ("Bond at position 3: ..."); with errors="nan" it gives NaN there instead."""

def dirty_prices(
    bonds: Sequence[Bond], context: EvaluationContext, /, *, errors: Literal["raise", "nan"] = ...
) -> _FloatArray:
    """Dirty prices (per unit of face value) of many bonds, as yields."""

def clean_prices(
    bonds: Sequence[Bond], context: EvaluationContext, /, *, errors: Literal["raise", "nan"] = ...
) -> _FloatArray:
    """Clean prices (per unit of face value) of many bonds, as yields."""

def modified_durations(
    bonds: Sequence[Bond], context: EvaluationContext, /, *, errors: Literal["raise", "nan"] = ...
) -> _FloatArray:
    """Modified durations of many bonds, as `yields`."""

def macaulay_durations(
    bonds: Sequence[Bond], context: EvaluationContext, /, *, errors: Literal["raise", "nan"] = ...
) -> _FloatArray:
    """Macaulay durations of many bonds, as `yields`."""

def convexities(
    bonds: Sequence[Bond], context: EvaluationContext, /, *, errors: Literal["raise", "nan"] = ...
) -> _FloatArray:
    """Convexities of many bonds, as `yields`."""

def dv01s(
    bonds: Sequence[Bond], context: EvaluationContext, /, *, errors: Literal["raise", "nan"] = ...
) -> _FloatArray:
    """DV01s of many bonds, as `yields`."""

def yield_values_bp(
    bonds: Sequence[Bond], context: EvaluationContext, /, *, errors: Literal["raise", "nan"] = ...
) -> _FloatArray:
    """Yield values of a basis point of many bonds, as `yields`."""

def z_spreads(
    bonds: Sequence[Bond],
    context: EvaluationContext,
    curve: YieldCurve,
    /,
    *,
    compounding: Literal["continuous", "periodic"] = "continuous",
    errors: Literal["raise", "nan"] = ...,
) -> _FloatArray:
    """Z-spreads of many bonds to one curve, as `yields`."""

def bank_discount_rates(
    bills: Sequence[Bill], context: EvaluationContext, /, *, errors: Literal["raise", "nan"] = ...
) -> _FloatArray:
    """Bank discount rates of many bills: element i equals bills[i].bank_discount_rate(context),
    as yields ("Bill at position 3: ..."; errors="nan")."""

def money_market_yields(
    bills: Sequence[Bill], context: EvaluationContext, /, *, errors: Literal["raise", "nan"] = ...
) -> _FloatArray:
    """Money-market yields of many bills, as bank_discount_rates."""

def bond_equivalent_yields(
    bills: Sequence[Bill], context: EvaluationContext, /, *, errors: Literal["raise", "nan"] = ...
) -> _FloatArray:
    """Bond-equivalent yields of many bills, as bank_discount_rates."""

def us_treasury_bill(
    *,
    issue_date: _DateArg,
    maturity_date: _DateArg,
    quote: float,
    quote_type: QuoteType = ...,
    face_value: float = 100.0,
    calendar: str = "US",
) -> Bill:
    """A US Treasury bill: ACT/360, settling T+1 on the "US" calendar (following), quoted by
    price per unit of face value (PRICE, the default) or bank discount rate (RATE). Keyword
    arguments only: issue_date, maturity_date and quote (0.995, or 0.04 for a 4 % rate) are
    required; quote_type, face_value (100) and calendar ("US") are optional. A price quote above
    10 warns, as Bill's does. Valuations need a context holding the calendar named."""

def us_treasury(
    *,
    issue_date: _DateArg,
    maturity_date: _DateArg,
    coupon_rate: float,
    quote: float,
    quote_type: QuoteType = ...,
    dated_date: _DateArg | None = None,
    first_coupon_date: _DateArg | None = None,
    face_value: float = 100.0,
    calendar: str | None = None,
    yield_calc_type: YieldCalcType | None = None,
    issuer: str | None = None,
) -> Bond:
    """A US Treasury note or bond: semiannual coupons, ACT/ACT (ICMA), T+1 on the "US"
    calendar, the street yield (yield_calc_type=YieldCalcType.TREASURY for the Treasury's own);
    the month-end rule when the dated (or first coupon) date is a month end. The dated date is the
    issue date unless given.

    Keyword arguments only: issue_date, maturity_date, coupon_rate (a decimal fraction,
    0.0425 not 4.25) and quote (per unit of face value, 0.995 not 99.5; a clean price unless
    quote_type says otherwise) are required; dated_date (the issue date by default),
    first_coupon_date (ends an irregular first period), face_value (100), calendar, yield_calc_type
    and issuer (the market's own when None) are optional. A price quote above 10 or a coupon rate
    above 1 warns, as Bond's does. Valuations need a context holding the calendar named."""

def uk_gilt(
    *,
    issue_date: _DateArg,
    maturity_date: _DateArg,
    coupon_rate: float,
    quote: float,
    quote_type: QuoteType = ...,
    dated_date: _DateArg | None = None,
    first_coupon_date: _DateArg | None = None,
    face_value: float = 100.0,
    calendar: str | None = None,
    yield_calc_type: YieldCalcType | None = None,
    issuer: str | None = None,
) -> Bond:
    """A UK gilt: semiannual coupons, ACT/ACT (ICMA), T+1 on the "UK" calendar, ex-dividend
    after the record date seven business days before each coupon, the street (gross redemption)
    yield.

    Keyword arguments only: issue_date, maturity_date, coupon_rate (a decimal fraction,
    0.0425 not 4.25) and quote (per unit of face value, 0.995 not 99.5; a clean price unless
    quote_type says otherwise) are required; dated_date (the issue date by default),
    first_coupon_date (ends an irregular first period), face_value (100), calendar, yield_calc_type
    and issuer (the market's own when None) are optional. A price quote above 10 or a coupon rate
    above 1 warns, as Bond's does. Valuations need a context holding the calendar named."""

def german_bund(
    *,
    issue_date: _DateArg,
    maturity_date: _DateArg,
    coupon_rate: float,
    quote: float,
    quote_type: QuoteType = ...,
    dated_date: _DateArg | None = None,
    first_coupon_date: _DateArg | None = None,
    face_value: float = 100.0,
    calendar: str | None = None,
    yield_calc_type: YieldCalcType | None = None,
    issuer: str | None = None,
) -> Bond:
    """A German Bund: annual coupons, ACT/ACT (ICMA), T+2 on the "TARGET" calendar, the street
    yield compounded annually.

    Keyword arguments only: issue_date, maturity_date, coupon_rate (a decimal fraction,
    0.0425 not 4.25) and quote (per unit of face value, 0.995 not 99.5; a clean price unless
    quote_type says otherwise) are required; dated_date (the issue date by default),
    first_coupon_date (ends an irregular first period), face_value (100), calendar, yield_calc_type
    and issuer (the market's own when None) are optional. A price quote above 10 or a coupon rate
    above 1 warns, as Bond's does. Valuations need a context holding the calendar named."""

def japan_jgb(
    *,
    issue_date: _DateArg,
    maturity_date: _DateArg,
    coupon_rate: float,
    quote: float,
    quote_type: QuoteType = ...,
    dated_date: _DateArg | None = None,
    first_coupon_date: _DateArg | None = None,
    face_value: float = 100.0,
    calendar: str | None = None,
    yield_calc_type: YieldCalcType | None = None,
    issuer: str | None = None,
) -> Bond:
    """A Japanese government bond: semiannual coupons, T+1 on a calendar named "JP" that the
    context must hold, quoted on the simple yield; coupons and accrued interest ACT/ACT (ICMA).

    Keyword arguments only: issue_date, maturity_date, coupon_rate (a decimal fraction,
    0.0425 not 4.25) and quote (per unit of face value, 0.995 not 99.5; a clean price unless
    quote_type says otherwise) are required; dated_date (the issue date by default),
    first_coupon_date (ends an irregular first period), face_value (100), calendar, yield_calc_type
    and issuer (the market's own when None) are optional. A price quote above 10 or a coupon rate
    above 1 warns, as Bond's does. Valuations need a context holding the calendar named."""

def us_corporate(
    *,
    issue_date: _DateArg,
    maturity_date: _DateArg,
    coupon_rate: float,
    quote: float,
    quote_type: QuoteType = ...,
    dated_date: _DateArg | None = None,
    first_coupon_date: _DateArg | None = None,
    face_value: float = 100.0,
    calendar: str | None = None,
    yield_calc_type: YieldCalcType | None = None,
    issuer: str | None = None,
) -> Bond:
    """A US corporate bond: semiannual coupons, 30/360 US, T+1 on the "US" calendar, the street
    yield; issuer names the issuer.

    Keyword arguments only: issue_date, maturity_date, coupon_rate (a decimal fraction,
    0.0425 not 4.25) and quote (per unit of face value, 0.995 not 99.5; a clean price unless
    quote_type says otherwise) are required; dated_date (the issue date by default),
    first_coupon_date (ends an irregular first period), face_value (100), calendar, yield_calc_type
    and issuer (the market's own when None) are optional. A price quote above 10 or a coupon rate
    above 1 warns, as Bond's does. Valuations need a context holding the calendar named."""
