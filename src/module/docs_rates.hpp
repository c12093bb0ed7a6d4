/*
 * Holds string constants for curves, the Nelson-Siegel-Svensson model, fit reports, bills and
 * bonds, yield risk, market presets and relative value against a curve. It has no logic, and the
 * constants have internal linkage, so several source files may include it. Many texts lean on one
 * another: the batch functions refer back to kYields or kBankDiscountRates for their error
 * handling, and the report texts rely on the clocks and weights described in docs_core.hpp. A
 * change to a base text therefore changes what the dependent ones promise.
 */
#pragma once
// The help() texts of the rates submodule: one source, which the type stubs copy
// (stubs/sync_docstrings.py). Prices and accrued interest are per unit of face value, rates and
// yields annual decimal fractions, times in years, cash-flow amounts in currency.

namespace tarnbeck::docs {

// Curves

constexpr const char* kYieldCurve =
    R"(A zero curve (abstract: NSSBondCurve is the one kind). Rates are annual decimal
fractions; a date before the curve date raises RuntimeError.)";

// The first query after construction or set_quotes can be slow and can raise a calibration error,
// because the fit runs inside it.
constexpr const char* kSpotRate = "The zero rate to date, fitting the curve first if needed.";
constexpr const char* kDiscountFactor =
    "The discount factor to date, on the curve's discounting type.";
// With discount factors 0.97 at one year and 0.94 at two, the one-year forward is ln(0.97 / 0.94)
// = 3.14 % for CONTINUOUS and 0.97 / 0.94 - 1 = 3.19 % for SIMPLE, which compounds annually.
constexpr const char* kForwardRate =
    R"(The forward rate from start to end implied by the discount factors, on the curve's
discounting type; with start equal to end, the instantaneous forward rate.)";
// Pairs are matched by position, so their order must follow the curve's instruments. Requoting
// here discards the fit, whereas set_quote on an instrument leaves the curve's fit in place and
// only makes its report stale.
constexpr const char* kSetQuotes =
    R"(Writes the i-th (quote, quote type) pair into the curve's i-th instrument and resets
the fit to the neutral seed; ValueError, changing nothing, for more pairs than instruments.
A price quote above 10 warns as set_quote does.)";
// Coarser units lose nothing but their span: the month 2024-02 is read as 1 February 2024. A unit
// finer than a day is refused because it could carry a time of day that would be dropped silently.
constexpr const char* kZeroRates =
    R"(Zero rates for many dates: element i equals spot_rate(context, dates[i]). Fits the
curve first if needed, runs without the GIL, and fails as the first failing single query
would. Dates are a one-dimensional datetime64 array of days (weeks, months and years read
as their first day) or a sequence of datetime.date; finer units, NaT and other types raise
TypeError, whose note names a refused array's unit and the conversion.)";
constexpr const char* kCurveDiscountFactors =
    "Discount factors for many dates: element i equals discount_factor(context, dates[i]).";
// The lists are paired by index and never combined crosswise: three starts and three ends give
// three rates, not nine.
constexpr const char* kForwardRates =
    R"(Forward rates for pairs of dates: element i equals forward_rate(context, starts[i],
ends[i]); ValueError when the lengths differ.)";

// The NSS model

constexpr const char* kNssModel =
    R"(The Nelson-Siegel-Svensson zero-rate model: level beta0, slope beta1, humps beta2 and
beta3 (annual decimal fractions) with decay times tau1 and tau2 in years. Compares by its
parameters (no hash: they change in place); pickles; repr is the call that builds it.)";
constexpr const char* kNssModelInit = "A model with the six parameters in this order.";
constexpr const char* kBeta0 = "Level: the long-run zero rate.";
// At t = 0 the slope's loading is 1 and both humps' loadings are 0, so beta0 = 0.04 and beta1 =
// -0.01 give a short rate of 0.03.
constexpr const char* kBeta1 = "Slope: beta0 + beta1 is the short-rate limit.";
constexpr const char* kBeta2 = "First hump, peaking near tau1.";
constexpr const char* kBeta3 = "Second hump, peaking near tau2.";
constexpr const char* kTau1 = "First decay time, in years.";
constexpr const char* kTau2 = "Second decay time, in years.";
// The limit is needed as a case of its own because the loading (1 - exp(-t/tau)) / (t/tau) is 0 /
// 0 at t = 0.
constexpr const char* kModelSpotRate =
    "The zero rate at t years; at t = 0 the short-rate limit beta0 + beta1.";
constexpr const char* kModelDf =
    R"(The discount factor at t years: exp(-r t) for CONTINUOUS, (1 + r) ** -t for SIMPLE, r
being the zero rate at t; RuntimeError for a discounting type no member has.)";
constexpr const char* kModelSpotRates =
    R"(Spot rates for a one-dimensional array of times in years: element i equals
spot_rate(times[i]).)";
// The type is refused even for an empty array, so a wrong argument does not go unnoticed until the
// first call with data.
constexpr const char* kModelDiscountFactors =
    R"(Discount factors for a one-dimensional array of times in years: element i equals
df(times[i], discounting_type); an unsupported type raises RuntimeError even for no times.)";

// Fits

constexpr const char* kFitReport =
    R"(How a curve fit went: the method, whether it converged (with the minimiser's status,
message and evaluations), the model, and per instrument the market and model prices and
their differences (per unit of face value). Built by NSSBondCurve.fit_report; the
constructor takes every field in attribute order, so that a report pickles and copies.)";

// The shapes are tied to the instrument count: eight instruments need eight weights and a jacobian
// of 8 x 6, while the covariance stays 6 x 6 whatever the count.
constexpr const char* kFitReportInit =
    R"(A report with every field given, in attribute order, stale, the fields of the fit's
uncertainty and the per-instrument yield_residuals and labels keyword-only (what pickling and
copying call). ValueError for weights that are not one per instrument, a jacobian that is not
of one row of six per instrument or a covariance that is not 6 x 6.)";
constexpr const char* kReportMethod = "The method of the search.";
constexpr const char* kReportConverged = "Whether the search converged.";
constexpr const char* kReportStatus = "The minimiser's status code.";
constexpr const char* kReportMessage = "The minimiser's status in words.";
constexpr const char* kReportEvaluations = "How many times the search evaluated its objective.";
// Check converged before using these: the last iterate of a failed search has the same form as a
// fit.
constexpr const char* kReportModel = "The fitted parameters (the last iterate if not converged).";
constexpr const char* kReportMarketPrices =
    "Each instrument's market dirty price, per unit of face value, in the curve's order.";
// The two methods measure time differently, so under LOCAL these prices need not equal the ones
// obtained from the curve's own discount factors.
constexpr const char* kReportModelPrices =
    R"(Dirty prices per unit of face on the fit's clock: for GLOBAL the curve's own, sum of
amount x discount_factor(payment) / discount_factor(settlement); for LOCAL each
instrument's.)";
constexpr const char* kReportPriceErrors = "Model price less market price, per instrument.";
// Errors of 0.0003 and -0.0004 give sqrt((9e-8 + 16e-8) / 2) = 0.00035, with 0.0004 as the largest
// absolute error. The errors enter unweighted, unlike in the fit's own objective.
constexpr const char* kReportRmsPriceError = "The root mean square of the price errors.";
constexpr const char* kReportMaxAbsPriceError = "The largest absolute price error.";
// A stale report mixes two moments: its market prices follow the new quote while its model is the
// old fit. Calling set_quotes on the curve resets the fit and so clears the mismatch at the next
// query.
constexpr const char* kReportStale =
    R"(True when an instrument was requoted directly (its set_quote) since the fit: the curve
keeps a fit until set_quotes, so the listed market prices are not those fitted.)";
constexpr const char* kReportWeights =
    R"(What each instrument's price error was multiplied by in the fit (its square weighs it
in the sum of squares): GLOBAL's preset or the curve's own weights, 0 for an instrument a
robust fit left out; LOCAL's are all 1.)";
constexpr const char* kReportOutliers =
    "The positions of the instruments a robust fit left out, ascending.";
// The slopes are per whole unit of a parameter: an entry of -4.5 for beta0 means that raising the
// level by 1 bp lowers the model price by about 0.00045.
constexpr const char* kReportJacobian =
    R"(d model price / d parameter (per unit of face), one row per instrument, the columns in
parameter order (beta0, beta1, beta2, beta3, tau1, tau2; decay times in years).)";
// Ten instruments with one left out as an outlier and six fitted parameters give 9 - 6 = 3 degrees
// of freedom, just enough for a covariance. With the decay times held the same set gives 9 - 4 =
// 5.
constexpr const char* kReportCovariance =
    R"(The parameters' covariance, sigma^2 (J^T W J)^-1 with W the squared weights and sigma^2
the weighted squared price errors over the degrees of freedom (instruments of weight above 0
less the parameters fitted); 6 x 6, the decay times' rows 0 when they were held. None where it
would mean little: uncertainty_note says why.)";
// A variance of 4e-8 for beta0 is a standard error of 0.0002, or 2 bp. Held decay times have
// variance 0 and so error 0, which means fixed, not precisely known.
constexpr const char* kReportParameterErrors =
    R"(The parameters' standard errors, the square roots of the covariance's diagonal, or None
with it.)";
// The number reported and the number tested differ: the first depends on the units of the betas
// and decay times, the second is scaled free of them. A reported value above 1e10 can therefore
// come with a covariance.
constexpr const char* kReportConditionNumber =
    R"(The condition number of J^T W J (of the betas' block when the decay times were held). The
report gives no covariance when J^T W J scaled to a unit diagonal (free of the parameters'
units) has a condition number above 1e10.)";
// The note and the covariance exclude each other, so an empty note is a test for whether standard
// errors exist. The bounds 0.05 and 100 are the ones fixed_taus must keep to.
constexpr const char* kReportUncertaintyNote =
    R"(Empty when the covariance is given; else why it would mean little: the fit did not
converge, fewer than 3 degrees of freedom, a decay time at the global search's bound (0.05 or
100 years), or a near-singular J^T W J.)";
constexpr const char* kReportCurveDate =
    "The curve's date, from which zero_rate_errors measures its dates' times.";
constexpr const char* kReportDayCount = "The curve's day count, which measures those times.";
// An error of 0.0002 with z = 1.96 gives a 95 % band of +-0.000392, about 3.9 bp either side of
// the rate. The off-diagonal terms of C count, so the band cannot be built from the parameter
// errors alone.
constexpr const char* kReportZeroRateErrors =
    R"(The zero rates' standard errors at dates (for a confidence band: rate +- z x error),
sqrt(g^T C g) with g the rate's slopes to the parameters. ValueError with the uncertainty_note
where there is no covariance; RuntimeError for a date before the curve date.)";
// A market yield of 0.0431 against a model yield of 0.0428 is +3 bp. A NaN here marks one
// instrument without a yield, so averages over the list must skip it.
constexpr const char* kReportYieldResiduals =
    R"(Per instrument, market yield minus model yield in basis points, the yields of the
report's market and model prices by the instrument's own measure at the curve date
(positive: cheap to the curve; NaN where a price has no yield). Empty for a report built
from numbers alone.)";
constexpr const char* kReportLabels = "Per instrument, (issuer, maturity date).";
constexpr const char* kReportToFrame =
    R"(The report per instrument as a pandas DataFrame: issuer, maturity, market and model
price, price error, yield residual in bp and weight. Needs pandas (the optional extra
tarnbeck[pandas]); ImportError without it.)";

// Because the objects are shared and not copied, an instrument placed in two curves carries one
// quote: set_quotes on either curve changes what the other reads at its next fit.
constexpr const char* kNssBondCurve =
    R"(A Nelson-Siegel-Svensson zero curve fitted by least squares to the prices of its
instruments, lazily on the first query, measured from curve_date under dcm. It holds the
very instrument objects given (and writes quotes into them); model is the seed and, once
fitted, the fit. A fit needs at least six instruments (one per parameter); a GLOBAL fit's betas
stay within 10 (1,000 %) in size. RuntimeError "Calibration failed!" when a fit does not
converge, its note saying why (the method, the minimiser's status and evaluations, a NaN
quote). Pickles with its instruments and its fit.)";
// A None entry passes the constructor, since the argument loader turns it into a null pointer, and
// shows up only when the first query runs the fit. Weights are checked at once, so a wrong count
// fails here.
constexpr const char* kNssBondCurveInit =
    R"(A curve named name on curve_date, seeded with model, measuring time under dcm and
discounting by discounting_type; instruments are bills and bonds (a None entry fails the
fit). weights, keyword-only, weigh the instruments' price errors in a GLOBAL fit in place of
the config's preset: one per instrument, finite and at least 0 (ValueError otherwise).)";
// A curve with weights needs a GLOBAL configuration in every context it is queried with, since a
// LOCAL one raises ValueError instead of ignoring them. A list of ones is not the same as None: it
// asks for plain price errors, not the preset.
constexpr const char* kCurveWeights =
    R"(The weights of the instruments' price errors in a GLOBAL fit, one per instrument (0
leaves one out), in place of the config's preset; None (the default) for the preset's. A
LOCAL fit refuses them with ValueError.)";
// Changing the returned copy does not touch the curve. Read it together with calibrated, as the
// parameters alone do not tell seed, fit and failed iterate apart.
constexpr const char* kCurveModel =
    R"(A copy of the parameters: the seed before any fit, the fit once fitted, the last
iterate after a failed fit.)";
constexpr const char* kCurveCalibrated = "Whether the curve holds a converged fit.";
// This is the way to look into a failed fit: a rate query on the same curve would raise
// "Calibration failed!", while the report comes back with converged false and the minimiser's
// message.
constexpr const char* kCurveFitReport =
    R"(Fits if needed and reports the fit; a search that does not converge is reported, not
raised.)";

// Instruments

constexpr const char* kDebtInstrument =
    R"(A quoted bill or bond (abstract). Prices and accrued interest are per unit of face
value, rates annual decimal fractions, cash-flow amounts in currency (times the face value).
Valuations settle at the market date plus the settlement lag, rolled on the instrument's
calendar, which the context must hold (else RuntimeError). Pickles with its terms and
current quote; repr is a short line.)";
constexpr const char* kIssuer = "The issuer's name.";
constexpr const char* kCurrency = "The currency's code.";
constexpr const char* kIssueDate = "The issue date.";
// A maturity falling on a Saturday stays a Saturday here, while the payment date in the flows
// moves by the business-day convention.
constexpr const char* kMaturityDate = "The maturity date, before any business-day roll.";
constexpr const char* kBdc = "The business-day convention that rolls payment dates.";
constexpr const char* kDcm = "The day count of accrual.";
// Only the name is held, so the same instrument can be valued under another version of the
// calendar by changing the context. docs_date.hpp defines a constant of this name too, which keeps
// the two headers out of one source file.
constexpr const char* kCalendarName = "The name of the holiday calendar, looked up in the context.";
constexpr const char* kQuote =
    "The quote: a price per unit of face value or a rate as a decimal fraction.";
constexpr const char* kQuoteType = "What the quote is.";
constexpr const char* kSettlementLag = "The tenor from the market date to settlement.";
// The first period is cut at settlement, so its days and year fraction are what remains of the
// running coupon period, not its full length.
constexpr const char* kSchedule =
    R"(The accrual periods still running at settlement: (start, end, days, year fraction,
payment date), the first starting at settlement.)";
// Times count from settlement and not from the market date, so under T+1 a flow's time is a day
// shorter than its distance from the market date. Amounts scale with face value, unlike prices.
constexpr const char* kFlows =
    "The payments after settlement: (payment date, years from settlement, amount).";
constexpr const char* kSettlementDate =
    "The market date plus the settlement lag, rolled on the instrument's calendar.";
// The limit catches 99.5 typed for 0.995 and lets real prices such as 1.35 pass. It is a warning
// and not a check: the quote is stored either way.
constexpr const char* kSetQuote =
    R"(Replaces the quote and its type; the next valuation reads them. A price quote above 10
(1,000 % of face) warns with a RuntimeWarning: it is almost surely given in per cent.)";

constexpr const char* kBill =
    R"(A discount bill: the face value paid once at maturity (rolled on its calendar), quoted
by discount rate (RATE) or price (PRICE).)";
// The wrong scale is only warned about, so a bill quoted 99.5 is still valued, as 9,950 % of face.
constexpr const char* kBillInit =
    R"(All terms positional, in this order. The quote is a price per unit of face value (0.995,
not 99.5) or a discount rate as a decimal fraction; a price above 10 warns with a
RuntimeWarning naming the likely intended value, and is used as given. A TypeError's note
names the argument that does not convert.)";
// A rate is turned into a price by 1 - d x t: 0.05 over 90 days of ACT/360 (t = 0.25) gives
// 0.9875.
constexpr const char* kBillPrice =
    R"(Price per unit of face value from a RATE (discount rate) or PRICE quote; other quote
types raise RuntimeError.)";
constexpr const char* kBillDiscountRate = "Discount rate from a RATE or PRICE quote.";
// For P = 0.9875 and t = 0.25 the rate is 0.0125 / 0.25 = 0.05, which inverts the price formula.
// With t = 0 the division has no meaning, hence the error when no time is left.
constexpr const char* kBankDiscountRate =
    R"(Bank discount rate (1 - P) / t: the discount from par per year of the bill's day count
(ACT/360 for US bills), P the price per unit of face value, t the years from settlement (or
issue) to maturity; a RATE quote is returned as it is. RuntimeError when no time is left or
the price is not positive, as for the other measures.)";
// The same bill gives (1 / 0.9875 - 1) / 0.25 = 0.0506, above its discount rate of 0.05 because
// the discount is divided by the price paid instead of par.
constexpr const char* kMoneyMarketYield =
    "Money-market yield (1 / P - 1) / t: simple interest on the price over the bill's day count.";
// For P = 0.9875 and r = 90 days the short form gives 0.012658 x 365 / 90 = 0.0513. At r = y / 2
// the last factor of the long form is 1, leaving i = 2 (1 / P - 1), the same as the short form, so
// the yield does not jump there. For P = 0.96 and r = 273 the long form solves to about 0.0552.
constexpr const char* kBondEquivalentYield =
    R"(The US Treasury's bond-equivalent (coupon-equivalent) yield over r days to maturity and a
year of y = 365 days (366 when the next twelve months hold a 29 February): (1 / P - 1) y / r
up to half a year; beyond, the semiannual yield i with P (1 + i/2) (1 + (r - y/2) i / y) = 1.)";

constexpr const char* kBond =
    R"(A fixed-coupon bond: coupons at coupon_rate (annual decimal fraction) every pay_freq from
the dated date, the face value at maturity, quoted by yield (RATE) or by clean or dirty
price.)";
// The month-end option changes dates, not just labels: a semiannual bond dated 28 February 2025
// pays on 31 August with it and on 28 August without it. The two ACT/ACT variants also serve
// different ends, ICMA for amounts and ISDA for the flows' times, so neither can stand in for the
// other.
constexpr const char* kBondInit =
    R"(The fifteen terms positional, in this order; the options keyword-only. With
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
does not convert.)";
constexpr const char* kDatedDate = "The date interest starts to accrue from.";
constexpr const char* kCouponRate = "The annual coupon rate, a decimal fraction.";
constexpr const char* kPayFreq = "The coupon period.";
constexpr const char* kEndOfMonth = "Whether coupon dates follow the month-end rule.";
// For a semiannual bond dated 15 January with a first coupon on 31 March, the later coupons count
// from 31 March and not from 15 January.
constexpr const char* kFirstCouponDate = "The end of an irregular first coupon period, or None.";
constexpr const char* kExCouponDays =
    "Days from a coupon's record date to its payment date; 0 for no ex-coupon period.";
constexpr const char* kExCouponBusinessDays =
    "Whether ex_coupon_days counts business days of the bond's calendar (else calendar days).";
// A 4 % semiannual bond under ACT/ACT (ICMA), 46 days into a period of 184, has accrued 0.02 x 46
// / 184 = 0.005. Ex-coupon the figure is negative, as the buyer misses the coming coupon.
constexpr const char* kAccruedInterest = "Accrued interest per unit of face value at settlement.";
// A bond's price quote must say whether it is clean or dirty, so the plain PRICE type that bills
// use is refused here.
constexpr const char* kDirtyPrice =
    R"(Dirty price per unit of face value, from the quote (a RATE quote is priced by the
bond's yield measure); RuntimeError for a PRICE or SPREAD quote.)";
// A dirty price of 0.998 with 0.005 accrued is 0.993 clean; ex-coupon, the negative accrued
// interest makes the clean price the higher one.
constexpr const char* kCleanPrice = "Dirty price less accrued interest.";
// On the maturity date no payment lies after settlement, so there is no flow for a yield to
// discount and the solver has nothing to match.
constexpr const char* kYield =
    R"(The yield by the bond's measure: a RATE quote itself, else solved from the dirty
price (Newton's method); RuntimeError when no yield reprices the quote, its note saying why
(a NaN quote, settlement on the maturity date).)";

// With errors="nan" the result keeps its length and order, so element i still belongs to bond i.
// Without it the first error raised ends the call and no partial result is returned.
constexpr const char* kYields =
    R"(Yields of many bonds: element i equals bonds[i].yield_(context). The loop runs
without the GIL. A failing bond raises its own error class with its position in front
("Bond at position 3: ..."); with errors="nan" it gives NaN there instead.)";
constexpr const char* kDirtyPrices =
    "Dirty prices (per unit of face value) of many bonds, as yields.";
constexpr const char* kCleanPrices =
    "Clean prices (per unit of face value) of many bonds, as yields.";
// The bill functions name "Bill" in their messages where the bond functions name "Bond"; position
// and NaN handling are otherwise the same.
constexpr const char* kBankDiscountRates =
    R"(Bank discount rates of many bills: element i equals bills[i].bank_discount_rate(context),
as yields ("Bill at position 3: ..."; errors="nan").)";
constexpr const char* kMoneyMarketYields =
    "Money-market yields of many bills, as bank_discount_rates.";
constexpr const char* kBondEquivalentYields =
    "Bond-equivalent yields of many bills, as bank_discount_rates.";

// A curve from given parameters

constexpr const char* kNssCurve =
    R"(A Nelson-Siegel-Svensson zero curve from given parameters, used as they are (no
instruments, no fit): a published curve such as a central bank's daily Svensson parameters.
Measured from curve_date under dcm, as a fitted curve. ValueError for a parameter that is not
finite or a decay time that is not positive; set_quotes takes only an empty list. Pickles and
copies.)";
// The checks run at construction because no fit follows that could correct the values. A decay
// time of 0 must be refused, since the model divides t by it.
constexpr const char* kNssCurveInit =
    R"(A curve named name on curve_date, the model's parameters copied, times in years from
curve_date under dcm, discount factors by discounting_type; the queries refuse dates before
curve_date. ValueError for a parameter of model that is not finite or a decay time (tau1,
tau2) that is not positive; RuntimeError for a discounting_type no member has. The curve has
no instruments: set_quotes refuses any quote with ValueError.)";
constexpr const char* kNssCurveModel = "A copy of the curve's parameters.";

// Yield risk, at the bond's own yield and measure

constexpr const char* kModifiedDuration =
    R"(Modified duration at the bond's own yield and measure: -(dP/dy)/P of the dirty price, in
years. RuntimeError for a current yield.)";
// With modified duration 4.8, y = 0.04 and n = 2 the result is 4.8 x 1.02 = 4.896 years. In the
// last period with w = 0.5 of it left, the factor is 1 + 0.5 x 0.02 = 1.01.
constexpr const char* kMacaulayDuration =
    R"(Macaulay duration (STREET measure only): the present-value weighted mean time to the flows
in years, the modified duration times (1 + y/n) (times 1 + w y/n at simple interest in the
last period).)";
// It is the second-order term of a price change, -D dy + C dy^2 / 2: duration 8 and convexity 80
// give -0.08 + 0.004 = -7.6 % for a rise of 1 %.
constexpr const char* kConvexity =
    R"(Convexity at the bond's own yield and measure: (d2P/dy2)/P of the dirty price, in years
squared. RuntimeError for a current yield.)";
// A dirty price of 0.9 and a modified duration of 5 give 0.9 x 5 x 1e-4 = 0.00045 per unit;
// multiply by the face value for a currency amount, 0.045 on 100.
constexpr const char* kDv01 =
    R"(DV01: -(dP/dy) x 1e-4 of the dirty price per unit of face value, the price gain for a 1 bp
fall in the bond's yield (positive for a long position).)";
// With the same slope of 4.5 as a price of 0.9 and a duration of 5 give, the value is 1e-4 / 4.5 =
// 0.0000222, or 0.22 bp.
constexpr const char* kYieldValueBp =
    R"(Yield value of a basis point: the yield change (a decimal) for a price change of 1e-4 per
unit of face value, 1e-4 / -(dP/dy).)";
constexpr const char* kModifiedDurations = "Modified durations of many bonds, as `yields`.";
constexpr const char* kMacaulayDurations = "Macaulay durations of many bonds, as `yields`.";
constexpr const char* kConvexities = "Convexities of many bonds, as `yields`.";
constexpr const char* kDv01s = "DV01s of many bonds, as `yields`.";
constexpr const char* kYieldValuesBp = "Yield values of a basis point of many bonds, as `yields`.";

// Market presets: the same Bill and Bond types, a market's conventions filled in

constexpr const char* kUsTreasuryBill =
    R"(A US Treasury bill: ACT/360, settling T+1 on the "US" calendar (following), quoted by
price per unit of face value (PRICE, the default) or bank discount rate (RATE). Keyword
arguments only: issue_date, maturity_date and quote (0.995, or 0.04 for a 4 % rate) are
required; quote_type, face_value (100) and calendar ("US") are optional. A price quote above
10 warns, as Bill's does. Valuations need a context holding the calendar named.)";
// A note dated 30 June pays its next coupon on 31 December, not 30 December, because 30 June is a
// month end and switches the rule on.
constexpr const char* kUsTreasury =
    R"(A US Treasury note or bond: semiannual coupons, ACT/ACT (ICMA), T+1 on the "US"
calendar, the street yield (yield_calc_type=YieldCalcType.TREASURY for the Treasury's own);
the month-end rule when the dated (or first coupon) date is a month end. The dated date is the
issue date unless given.)";
// For a coupon paid on Wednesday the 18th, with no holiday near, the record date is Monday the
// 9th: settling on the 9th still earns the coupon, settling on the 10th does not.
constexpr const char* kUkGilt =
    R"(A UK gilt: semiannual coupons, ACT/ACT (ICMA), T+1 on the "UK" calendar, ex-dividend
after the record date seven business days before each coupon, the street (gross redemption)
yield.)";
// Annual compounding matters when comparing markets: 4 % here equals about 3.96 % compounded
// semiannually.
constexpr const char* kGermanBund =
    R"(A German Bund: annual coupons, ACT/ACT (ICMA), T+2 on the "TARGET" calendar, the street
yield compounded annually.)";
// market_calendar does not offer "JP", so the caller has to build that calendar and store it
// through set_calendars before valuing.
constexpr const char* kJapanJgb =
    R"(A Japanese government bond: semiannual coupons, T+1 on a calendar named "JP" that the
context must hold, quoted on the simple yield; coupons and accrued interest ACT/ACT (ICMA).)";
constexpr const char* kUsCorporate =
    R"(A US corporate bond: semiannual coupons, 30/360 US, T+1 on the "US" calendar, the street
yield; issuer names the issuer.)";
// The default quote is a clean price, so a yield passed without quote_type=RATE is read as a
// price: 0.0425 raises no warning, being well below 10.
constexpr const char* kPresetArguments =
    R"(Keyword arguments only: issue_date, maturity_date, coupon_rate (a decimal fraction,
0.0425 not 4.25) and quote (per unit of face value, 0.995 not 99.5; a clean price unless
quote_type says otherwise) are required; dated_date (the issue date by default),
first_coupon_date (ends an irregular first period), face_value (100), calendar, yield_calc_type
and issuer (the market's own when None) are optional. A price quote above 10 or a coupon rate
above 1 warns, as Bond's does. Valuations need a context holding the calendar named.)";

// Relative value against a curve

constexpr const char* kModelPrices =
    R"(Model dirty prices per unit of face value: each instrument valued with the curve date as
the market date, its flows discounted by the curve and carried to its settlement date,
sum(amount x df(payment)) / df(settlement). A failure names the instrument: "Instrument at
position i: " and its message.)";
// The model price passes through the same measure as the market price, so the two yields can be
// subtracted: a bill at model price 0.99 with t = 0.25 has a model rate of 0.01 / 0.25 = 0.04.
constexpr const char* kModelYields =
    R"(Model yields: each instrument's own yield measure at its model dirty price (a bond's
yield by its yield_calc_type, a bill's discount rate (1 - P) / t), annual decimal fractions.)";
constexpr const char* kYieldResiduals =
    R"(Yield residuals in basis points: market yield minus model yield, both at the curve date
(positive: the instrument yields more than the curve says, it is cheap).)";
constexpr const char* kParYields =
    R"(Par yields: the coupon rate (annual decimal) of a bond dated and settling on the curve
date, maturing on each date, paying frequency coupons a year (ACT/ACT ICMA periods rolled
forward from the curve date, a short last period), that the curve prices at par. ValueError
for a frequency other than 1, 2, 3, 4, 6 or 12 and for a maturity not after the curve date.)";
// Between keys the hats share the bump: at 3 years the 2Y key takes 2/3 and the 5Y key 1/3. The
// weights add to 1 at every time, which is why a row sums to the parallel duration; keys out of
// order would break this.
constexpr const char* kKeyRateDurations =
    R"(Key-rate durations in years, shape (instruments, tenors): -(dP/dh)/P of the model dirty
price for a bump h of the curve's continuously compounded zero rates shaped as the hat on
each key tenor (default 3M, 1Y, 2Y, 5Y, 10Y, 20Y, 30Y from the curve date; linear in curve
time between neighbouring keys, flat beyond the first and the last). A row sums to the
parallel zero-rate duration. Tenors are Tenor objects or their texts; ValueError for none
or for key dates that do not increase strictly.)";
// For one flow at two years with a zero rate of 0.04, a continuous spread of 0.01 lowers the
// discount factor from exp(-0.08) = 0.9231 to exp(-0.1) = 0.9048. The two compoundings give
// different spreads for one price, so compare only like with like.
constexpr const char* kZSpread =
    R"(Z-spread to a curve: the constant spread (annual decimal) added to the curve's zero rates
that reprices the bond's market dirty price, the bond valued with the curve date as the
market date. compounding="continuous" adds it to continuously compounded zero rates,
"periodic" to zero rates compounded at the bond's coupon frequency. RuntimeError when no
spread reprices the price.)";
constexpr const char* kZSpreads = "Z-spreads of many bonds to one curve, as `yields`.";

}  // namespace tarnbeck::docs
