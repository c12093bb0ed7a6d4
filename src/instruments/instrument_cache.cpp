/*
 * Keeps worked-out results in optionals, the dated ones sharing the single key market_date_.
 * Lookups hand out pointers into that storage, or null, and the dated stores pass through rekey
 * before writing. Apart from assignment, nothing here takes the mutex, so callers must already
 * hold lock().
 */
#include "instruments/instrument_cache.hpp"

#include <utility>

namespace LinearInstruments {

// Copies nothing from `other`, so only this object's mutex is needed; self-assignment keeps the
// entries.
InstrumentCache& InstrumentCache::operator=(const InstrumentCache& other) {
    if (this != &other) {
        // The assigned instrument has other terms: whatever was worked out for the old ones goes.
        const Lock guard = lock();
        market_date_.reset();
        settlement_.reset();
        schedule_.reset();
        flows_.reset();
        coupon_schedule_.reset();
        frequency_.reset();
    }
    return *this;
}

// A matching date is not enough, since each entry is filled separately: after store_settlement
// alone, flows for the same date is still null.
const date::year_month_day* InstrumentCache::settlement(date::year_month_day market_date) const {
    return holds(market_date) && settlement_ ? &*settlement_ : nullptr;
}

const std::vector<SchedulePeriod>* InstrumentCache::schedule(
    date::year_month_day market_date) const {
    return holds(market_date) && schedule_ ? &*schedule_ : nullptr;
}

const std::vector<CashFlow>* InstrumentCache::flows(date::year_month_day market_date) const {
    return holds(market_date) && flows_ ? &*flows_ : nullptr;
}

const std::vector<SchedulePeriod>* InstrumentCache::coupon_schedule() const {
    return coupon_schedule_ ? &*coupon_schedule_ : nullptr;
}

// Entries for one date accumulate, but a new date must clear all three before the key moves, or an
// old schedule would pass holds() under the new date.
void InstrumentCache::rekey(date::year_month_day market_date) {
    if (holds(market_date)) {
        return;
    }
    settlement_.reset();
    schedule_.reset();
    flows_.reset();
    market_date_ = market_date;
}

date::year_month_day InstrumentCache::store_settlement(date::year_month_day market_date,
                                                       date::year_month_day settlement) {
    rekey(market_date);
    settlement_ = settlement;
    return settlement;
}

const std::vector<SchedulePeriod>& InstrumentCache::store_schedule(
    date::year_month_day market_date, std::vector<SchedulePeriod> rows) {
    rekey(market_date);
    // Replaces any earlier vector even for the same date, which invalidates pointers and
    // references handed out before.
    return schedule_.emplace(std::move(rows));
}

const std::vector<CashFlow>& InstrumentCache::store_flows(date::year_month_day market_date,
                                                          std::vector<CashFlow> rows) {
    rekey(market_date);
    return flows_.emplace(std::move(rows));
}

// No rekey here: these rows do not depend on the market date, so the dated entries stay.
const std::vector<SchedulePeriod>& InstrumentCache::store_coupon_schedule(
    std::vector<SchedulePeriod> rows) {
    return coupon_schedule_.emplace(std::move(rows));
}

std::int32_t InstrumentCache::store_frequency(std::int32_t frequency) {
    frequency_ = frequency;
    return frequency;
}

}  // namespace LinearInstruments
