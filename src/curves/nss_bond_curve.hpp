#pragma once
// A Nelson-Siegel-Svensson zero curve fitted lazily to quoted bills and bonds. Times run from
// the curve date under the curve's day count; the fit holds until new quotes arrive.
//
// Threads: the model, the calibrated flag and the record of the last fit are guarded by the
// curve's own mutex, never held during a fit. A fit reads its seed under the lock, gathers
// prices and flows and searches without it, and stores its result only if no new quotes
// arrived meanwhile (else it fits again, to the new quotes); so concurrent queries and
// set_quotes never tear the model, and a fit is never marked calibrated for stale quotes.
// Lock order: the curve's lock before an instrument's. set_quotes holds the curve's lock while
// it writes each quote under that instrument's lock; a fit takes instrument locks (through the
// instruments' own calls) without holding the curve's, and nothing here waits for anything
// else while holding the curve's lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "curves/calibration_data.hpp"
#include "curves/discounting.hpp"
#include "curves/fit_outcome.hpp"
#include "curves/fit_report.hpp"
#include "curves/nss_model.hpp"
#include "curves/nss_model_curve.hpp"
#include "dates/day_count.hpp"
#include "instruments/debt_instrument.hpp"

namespace YieldCurves {

// The curve's fitted state, as a whole: what a copy or a restored curve needs.
struct CurveState {
    YieldCurveModels::NielsonSiegelSvenssonModel model;  // the seed until a fit succeeds
    bool calibrated = false;
    FitOutcome last_fit;  // how the last search ended (a default record before any)
    // The instruments' quotes that search was made to (for a curve copied or unpickled, those
    // its instruments carried when it was restored).
    std::vector<std::pair<double, QuoteType>> fitted_quotes;
};

class NSSBondCurve : public NSSModelCurve {
public:
    // The instruments are referenced, not owned: callers keep them alive as long as the curve.
    // A null entry is allowed here and refused by calibration. `weights`, when given, weigh
    // the instruments' price errors in a global fit in place of its preset (one per
    // instrument, finite and not negative: std::invalid_argument otherwise); a local fit
    // refuses them.
    NSSBondCurve(std::string name, date::year_month_day curve_date,
                 const YieldCurveModels::NielsonSiegelSvenssonModel& model,
                 Calendar::DayCountMethod dcm,
                 std::vector<LinearInstruments::DebtInstrument*> instruments,
                 DiscountingType discounting_type, std::vector<double> weights = {});

    // Writes the i-th pair into the i-th instrument and resets the fit to the neutral seed
    // (0, 0, 0, 0, 1, 1). Refuses, before any change, more pairs than instruments or a pair
    // aimed at a null entry.
    void set_quotes(const std::vector<std::pair<double, QuoteType>>& quotes) override;
    // Fits the model unless already fitted, and returns the fit. On a failed search the
    // model keeps the last iterate and std::runtime_error "Calibration failed!" is thrown; an
    // instrument with no flow left at the curve date is refused, naming its position and
    // maturity.
    YieldCurveModels::NielsonSiegelSvenssonModel calibrate(const EvaluationContext& ctx);
    // Calibrates if needed and reports the fit; a search that ends without converging gives a
    // report that says so (the curve stays uncalibrated) rather than the error. Failures while
    // gathering prices and flows throw as calibration does. The report is stale when an
    // instrument was requoted directly since the fit: the curve keeps that fit until set_quotes.
    // On a calibrated curve, the prices and flows the fit gathered and the report made of them
    // serve again while the instruments' quotes and the context's calendars are unchanged.
    FitReport fit_report(const EvaluationContext& ctx);

    YieldCurveModels::NielsonSiegelSvenssonModel get_model() const;
    bool is_calibrated() const;
    CurveState state() const;
    // Puts back a state taken from state(), for a copy or an unpickled curve. Refuses, with
    // std::invalid_argument and no change, a state no curve holds: a negative evaluation count,
    // or one marked calibrated whose fit did not converge or whose model has a parameter that
    // is not finite or a decay time that is not positive. Its fitted_quotes are taken as the
    // quotes the fit was made to (a restored curve's: those its instruments carry).
    void restore_state(const CurveState& state);
    // The same two, done only if the curve's lock is free at once (else nullopt or false): for
    // a caller that must not wait for it, as one holding the GIL.
    std::optional<CurveState> try_state() const;
    bool try_restore_state(const CurveState& state);
    // Forgets every instrument (and the fit), so that a curve whose instruments are being
    // destroyed can never reach one; a fit afterwards has nothing to fit.
    void forget_instruments();

    const std::vector<double> weights;  // empty: the fit's preset

private:
    // The queries read the fitted model: calibrate.
    YieldCurveModels::NielsonSiegelSvenssonModel model_in_force(
        const EvaluationContext& ctx) override;

    // What the last gathering for the current fit read (on the calendars of `ctx`), and the
    // report made of it once one was asked for. Gathering again on equal calendars, while each
    // instrument carries the quote read then, would give the same prices and flows, so a report
    // reuses them; kept only while the curve is calibrated, and dropped with the fit.
    struct Gathered {
        EvaluationContext ctx;
        std::shared_ptr<const CalibrationData> data;
        std::shared_ptr<const FitReport> report;  // null until a report is made
    };

    // The model in force after a fit was tried for the current quotes, and how that went.
    // `gathered`, when given, receives the prices and flows of those quotes.
    CurveState ensure_fit(const EvaluationContext& ctx,
                          std::shared_ptr<const CalibrationData>* gathered);
    // restore_state's work, the lock held.
    void replace_state(const CurveState& state);

    mutable std::mutex mutex_;
    std::vector<LinearInstruments::DebtInstrument*> instruments_;
    CurveState state_;
    std::uint64_t quotes_version_ = 0;  // counts set_quotes calls
    std::optional<Gathered> gathered_;  // empty whenever the version moves
};

}  // namespace YieldCurves
