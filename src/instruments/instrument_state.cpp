/*
 * Takes the mutex inside each quote call and assignment, so none of these may run on the same
 * instrument within with_view's work, while rekey takes no lock and relies on the calling View
 * already being under it.
 */
#include "instruments/instrument_state.hpp"

namespace LinearInstruments {

InstrumentState& InstrumentState::operator=(const InstrumentState& other) {
    if (this != &other) {
        // Holding both locks here could leave a = b and b = a, run on two threads, waiting on each
        // other.
        const Quote quote = other.quote();  // one lock at a time
        const std::lock_guard<std::mutex> lock(mutex_);
        quote_ = quote;
        market_date_.reset();
        settlement_.reset();
        flows_.reset();
        accrued_.reset();
        pricer_.reset();
        // Unlike rekey, assignment drops these two as well, since they follow the terms.
        coupon_schedule_.reset();
        frequency_.reset();
    }
    return *this;
}

Quote InstrumentState::quote() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return quote_;
}

void InstrumentState::set_quote(Quote quote) {
    const std::lock_guard<std::mutex> lock(mutex_);
    quote_ = quote;
}

std::optional<Quote> InstrumentState::try_quote() const {
    const std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        return std::nullopt;
    }
    return quote_;
}

bool InstrumentState::try_set_quote(Quote quote) {
    const std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        return false;
    }
    quote_ = quote;
    return true;
}

void InstrumentState::rekey(date::year_month_day market_date) const {
    // When computing one entry has already stored another for this date, the date matches and that
    // other entry survives.
    if (holds(market_date)) {
        return;
    }
    settlement_.reset();
    flows_.reset();
    accrued_.reset();
    pricer_.reset();
    market_date_ = market_date;
}

}  // namespace LinearInstruments
