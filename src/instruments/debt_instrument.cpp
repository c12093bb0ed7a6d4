/*
 * Forwards an instrument's public calls to its InstrumentState, which holds the quote and the
 * cached results, while the terms are plain members filled by the constructor. Quote calls pass
 * straight through to state_. The settlement date goes through a view: with_view opens one for the
 * context's market date, and settlement_date asks it for the value, supplying the calculation as a
 * callback. The pricing calls only throw, as the fallback for derived kinds that do not override
 * them.
 */
#include "instruments/debt_instrument.hpp"

#include <stdexcept>

#include "dates/tenor_arithmetic.hpp"
#include "instruments/messages.hpp"

namespace LinearInstruments {

DebtInstrument::DebtInstrument(std::string issuer_, std::string currency_,
                               date::year_month_day issue_date_,
                               date::year_month_day maturity_date_,
                               Calendar::BusinessDayConvention bdc_, Calendar::DayCountMethod dcm_,
                               std::string calendar_, double quote_, QuoteType quote_type_,
                               double face_value_, Tenor settlement_lag_)
    : issuer(std::move(issuer_)),
      currency(std::move(currency_)),
      issue_date(issue_date_),
      maturity_date(maturity_date_),
      bdc(bdc_),
      dcm(dcm_),
      calendar(std::move(calendar_)),
      settlement_lag(std::move(settlement_lag_)),
      face_value(face_value_),
      state_({quote_, quote_type_}) {}

// Throws only when called, so a kind without a price can still be built and quoted.
double DebtInstrument::market_price(const EvaluationContext&) const {
    throw std::runtime_error(messages::kUnsupportedInstrument);
}

double DebtInstrument::yield_at_price(double, const EvaluationContext&) const {
    throw std::runtime_error(messages::kUnsupportedInstrument);
}

double DebtInstrument::market_yield(const EvaluationContext&) const {
    throw std::runtime_error(messages::kUnsupportedInstrument);
}

double DebtInstrument::get_quote() const { return state_.quote().first; }

QuoteType DebtInstrument::get_quote_type() const { return state_.quote().second; }

Quote DebtInstrument::get_quote_with_type() const { return state_.quote(); }

std::optional<Quote> DebtInstrument::try_get_quote_with_type() const { return state_.try_quote(); }

bool DebtInstrument::try_set_quote(double new_quote, QuoteType new_quote_type) {
    return state_.try_set_quote({new_quote, new_quote_type});
}

void DebtInstrument::set_quote(double new_quote, QuoteType new_quote_type) {
    state_.set_quote({new_quote, new_quote_type});
}

date::year_month_day DebtInstrument::get_settlement_date(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) { return settlement_date(view, ctx); });
}

// Code already inside a view calls this one, passing the context that view was opened with: the
// result is kept for the view's market date but computed from ctx.market_date, so the two must
// agree.
date::year_month_day DebtInstrument::settlement_date(View& view,
                                                     const EvaluationContext& ctx) const {
    return view.settlement([&] {
        return add_tenor(ctx.market_date, settlement_lag, ctx.calendar_ref(calendar), bdc);
    });
}

}  // namespace LinearInstruments
