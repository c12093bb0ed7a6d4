#pragma once
// The common record of every quoted debt instrument: terms, quote, face value and the
// settlement date of a valuation, cached for one market date.
//
// An instrument may be valued, requoted and read from several threads at once: the quote and
// what valuations work out belong to its InstrumentState, which takes the instrument's lock
// once per public call. The terms never change after construction and are read without it.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <date/date.h>

#include "core/evaluation_context.hpp"
#include "dates/day_count.hpp"
#include "dates/holiday_calendar.hpp"
#include "dates/tenor.hpp"
#include "instruments/cash_flow.hpp"
#include "instruments/instrument_state.hpp"
#include "instruments/quote_type.hpp"

namespace LinearInstruments {

class DebtInstrument {
public:
    DebtInstrument(std::string issuer, std::string currency, date::year_month_day issue_date,
                   date::year_month_day maturity_date, Calendar::BusinessDayConvention bdc,
                   Calendar::DayCountMethod dcm, std::string calendar, double quote,
                   QuoteType quote_type, double face_value, Tenor settlement_lag);
    virtual ~DebtInstrument() = default;

    virtual std::vector<SchedulePeriod> schedule(const EvaluationContext& ctx) const = 0;
    virtual std::vector<CashFlow> flows(const EvaluationContext& ctx) const = 0;
    // The price per unit of face value that a curve fits its model to, read from the quote.
    // An instrument kind that no curve can fit keeps this version, which refuses.
    virtual double market_price(const EvaluationContext& ctx) const;
    // The yield by the instrument's own measure at a dirty price per unit of face value (a
    // bond's yield, a bill's discount rate), and the same at its quote. An instrument kind with
    // no yield keeps these versions, which refuse.
    virtual double yield_at_price(double dirty_price, const EvaluationContext& ctx) const;
    virtual double market_yield(const EvaluationContext& ctx) const;

    const std::string& get_issuer() const { return issuer; }
    const std::string& get_currency() const { return currency; }
    date::year_month_day get_issue_date() const { return issue_date; }
    date::year_month_day get_maturity_date() const { return maturity_date; }
    Calendar::BusinessDayConvention get_bdc() const { return bdc; }
    Calendar::DayCountMethod get_dcm() const { return dcm; }
    const std::string& get_calendar() const { return calendar; }
    double get_quote() const;
    QuoteType get_quote_type() const;
    // Both at once, so that a quote set meanwhile on another thread cannot split the pair.
    std::pair<double, QuoteType> get_quote_with_type() const;
    // The quote read or written only if the instrument's lock is free at once (else nullopt or
    // false): for a caller that must not wait for a valuation running on another thread.
    std::optional<Quote> try_get_quote_with_type() const;
    bool try_set_quote(double new_quote, QuoteType new_quote_type);
    const Tenor& get_settlement_lag() const { return settlement_lag; }

    // Market date plus the settlement lag, adjusted on the instrument's calendar; cached for
    // the last market date asked, whatever the context's calendars.
    date::year_month_day get_settlement_date(const EvaluationContext& ctx) const;
    void set_quote(double new_quote, QuoteType new_quote_type);

    std::string issuer;
    std::string currency;
    date::year_month_day issue_date;
    date::year_month_day maturity_date;
    Calendar::BusinessDayConvention bdc;
    Calendar::DayCountMethod dcm;
    std::string calendar;
    Tenor settlement_lag;
    double face_value;

protected:
    using View = InstrumentState::View;

    // work(view) under the instrument's lock, with a view of the quote and the caches for the
    // market date of `ctx`: how each public valuation of a derived kind runs, once per call.
    template <typename Work>
    auto with_view(const EvaluationContext& ctx, Work&& work) const {
        return state_.with_view(ctx.market_date, std::forward<Work>(work));
    }
    // The same when the lock is free at once, else nullopt and work not run.
    template <typename Work>
    auto try_with_view(const EvaluationContext& ctx, Work&& work) const {
        return state_.try_with_view(ctx.market_date, std::forward<Work>(work));
    }
    const InstrumentState& state() const { return state_; }
    // get_settlement_date within a view.
    date::year_month_day settlement_date(View& view, const EvaluationContext& ctx) const;

private:
    InstrumentState state_;
};

}  // namespace LinearInstruments
