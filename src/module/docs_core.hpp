/*
 * Holds string constants for the valuation context, its calendar and settings accessors, and the
 * settings of a curve fit. There is no logic, and each constexpr pointer has internal linkage, so
 * several source files can include the header without clashing definitions. Line breaks inside the
 * raw literals are part of the text a reader sees. The settings texts build on kCalibrationMethod,
 * which defines the two searches: fixed_taus, weights and robust apply to GLOBAL alone.
 */
#pragma once
// The help() texts of the core submodule: one source, which the type stubs copy
// (stubs/sync_docstrings.py).

namespace tarnbeck::docs {

constexpr const char* kEvaluationContext =
    R"(What every valuation receives: the market date, holiday calendars by name and the
calibration settings. Valuations never store it; each reads a copy taken when it starts.
Pickles and copies with its calendars.)";

constexpr const char* kEvaluationContextInit =
    R"(A context on market_date with the settings config and no calendar yet. market_date is
the date valuations start from (an instrument settles its settlement lag after it, rolled on
its calendar); config, a CalibrationConfig, is copied and read by every curve fit given this
context. Calendars come afterwards, by name, through set_calendars.)";

// The name must match exactly: a calendar stored as "US" is not found under "us".
constexpr const char* kGetCalendar =
    "A copy of the calendar stored under exactly name; RuntimeError when there is none.";

constexpr const char* kGetCalendars =
    "Copies of the calendars under names, in order; RuntimeError for a missing one.";

constexpr const char* kGetCalibrationConfig = "A copy of the settings.";

// With "US" and "UK" stored, setting "US" again replaces that one and leaves "UK" in place.
constexpr const char* kSetCalendars =
    "Stores copies under the given names, replacing those already there; removes none.";

constexpr const char* kMarketDate = "The date valuations settle from.";

// The relative 1e-6 decides ties: with a best objective of 1.0, a start reaching 1.0000005 counts
// as equally good and one at 1.000002 does not.
constexpr const char* kCalibrationMethod =
    R"(How a curve fit searches: LOCAL, Levenberg-Marquardt from the curve's seed (the
default), on each instrument's own clock (flow times from its settlement under its own day
count); GLOBAL, a search over many starts first, on the curve's clock (times from the curve
date under the curve's day count, each price the flows' value at settlement, sum of amount x
df(payment) / df(settlement)), so that its model prices are those of the fitted curve; of the
starts that price the quotes equally well (objectives within a relative 1e-6 of the best), the
one closest to the curve's seed. GLOBAL keeps the decay times apart unless nearly equal ones
price clearly better, and never returns a beta beyond 10 (1,000 %) in size.)";

constexpr const char* kCalibrationConfig =
    R"(Settings of curve fits: max_evaluations limits the objective evaluations of a fit;
tolerance is the global method's stopping tolerance (relative change of the parameters),
which the local method does not read; method chooses the search. A value: compares,
hashes, pickles; repr is the call that builds it.)";

// LOCAL is the default, so passing weights on their own raises ValueError: the GLOBAL method must
// be given with them.
constexpr const char* kCalibrationConfigInit =
    R"(max_evaluations and tolerance positional; method, fixed_taus, weights and robust
keyword-only (LOCAL, None, None and False by default). max_evaluations, a whole number, bounds
the objective evaluations of a whole fit: of its one search (LOCAL) or of all starts and
searches together (GLOBAL). tolerance is the GLOBAL fit's stopping tolerance on the relative
change of the parameters (1e-6, say); the LOCAL fit keeps its own. A fit fails ("Calibration failed!") with
max_evaluations below 1 and, by the global method, with a negative or NaN tolerance. ValueError
for weights other than "duration", "none" or "dv01", and for fixed_taus, weights or robust with
the LOCAL method.)";

constexpr const char* kConfigMethod = "The search a fit runs.";
// Holding the times leaves four fitted parameters instead of six, which gives the report's
// covariance two more degrees of freedom.
constexpr const char* kConfigFixedTaus =
    R"(GLOBAL only: (tau1, tau2) in years, each within [0.05, 100], held fixed while the four
betas are fitted; None (the default) searches the decay times too. ValueError for times out of
bounds or with another method.)";

// With price 0.9, duration 5 and a price error of 0.0045, "duration" gives 0.0045 / 5 = 0.0009 (9
// bp) and "dv01" gives 0.0045 / 4.5 = 0.001 (10 bp), so the two agree only near par.
constexpr const char* kConfigWeights =
    R"(GLOBAL only: what each instrument's price error is multiplied by in the fit (its square
weighs it in the sum of squares). "duration": 1 / duration, close to a yield error; "none": 1,
price errors as they are; "dv01": 1 / (price x duration), the yield error to first order (the
sum of squares weighs by 1 / DV01 squared). None (the default) is the method's own,
"duration". A curve's own weights override it.)";
// Both limits must be passed: a median absolute deviation of 0.5 bp sets the cut at 3 x 1.4826 x
// 0.5 = 2.22 bp, while 0.1 bp would give 0.44 bp and the 1 bp floor decides. Of 10 instruments at
// least 6 stay, of 20 at least 10.
constexpr const char* kConfigRobust =
    R"(GLOBAL only: after the fit, instruments whose yield residuals (plain, or as a fit without
them would leave them) lie more than 3 robust standard deviations (1.4826 x the median absolute
deviation) and more than 1 bp from the median are left out and the curve fitted again, until
the set left out settles (at most 5 rounds); at least six instruments and half of them are
kept. The report lists them in outliers.)";

}  // namespace tarnbeck::docs
