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
      quote(quote_),
      quote_type(quote_type_),
      face_value(face_value_) {}

double DebtInstrument::market_price(const EvaluationContext&) const {
    throw std::runtime_error(messages::kUnsupportedInstrument);
}

double DebtInstrument::get_quote() const {
    const InstrumentCache::Lock guard = cache_.lock();
    return quote;
}

QuoteType DebtInstrument::get_quote_type() const {
    const InstrumentCache::Lock guard = cache_.lock();
    return quote_type;
}

std::pair<double, QuoteType> DebtInstrument::get_quote_with_type() const {
    const InstrumentCache::Lock guard = cache_.lock();
    return {quote, quote_type};
}

std::optional<std::pair<double, QuoteType>> DebtInstrument::try_get_quote_with_type() const {
    const InstrumentCache::Lock guard = cache_.try_lock();
    if (!guard.owns_lock()) {
        return std::nullopt;
    }
    return std::pair{quote, quote_type};
}

bool DebtInstrument::try_set_quote(double new_quote, QuoteType new_quote_type) {
    const InstrumentCache::Lock guard = cache_.try_lock();
    if (!guard.owns_lock()) {
        return false;
    }
    quote = new_quote;
    quote_type = new_quote_type;
    return true;
}

date::year_month_day DebtInstrument::get_settlement_date(const EvaluationContext& ctx) const {
    const InstrumentCache::Lock guard = cache_.lock();
    if (const date::year_month_day* cached = cache_.settlement(ctx.market_date)) {
        return *cached;
    }
    const date::year_month_day settlement =
        add_tenor(ctx.market_date, settlement_lag, ctx.calendar_ref(calendar), bdc);
    return cache_.store_settlement(ctx.market_date, settlement);
}

void DebtInstrument::set_quote(double new_quote, QuoteType new_quote_type) {
    const InstrumentCache::Lock guard = cache_.lock();
    quote = new_quote;
    quote_type = new_quote_type;
}

}  // namespace LinearInstruments
