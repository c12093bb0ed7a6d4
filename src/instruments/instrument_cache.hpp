#pragma once
// What an instrument has worked out so far, and the lock that guards it and the quote.
//
// One invalidation rule: the settlement date, the schedule cut at settlement and the cash flows
// belong to one market date, and storing any of them for another market date drops the others
// first; the full coupon schedule and the compounding frequency hold for every market date and
// are kept for the life of the instrument. Nothing is dropped by a failed computation, since
// only a computed result is stored. A copy starts empty, with a lock of its own.
//
// Lock order: a curve's lock before an instrument's (a curve writes new quotes under both);
// holding an instrument's lock, nothing takes another lock or the GIL.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <date/date.h>

#include "instruments/cash_flow.hpp"

namespace LinearInstruments {

class InstrumentCache {
public:
    // Recursive, because a valuation that holds it calls others that take it again.
    using Lock = std::unique_lock<std::recursive_mutex>;

    InstrumentCache() = default;
    InstrumentCache(const InstrumentCache&) {}
    InstrumentCache& operator=(const InstrumentCache&);

    // Held for the whole of every operation that reads the cache or the instrument's quote.
    Lock lock() { return Lock(mutex_); }
    // The lock if it is free at once; a lock that owns nothing otherwise.
    Lock try_lock() { return Lock(mutex_, std::try_to_lock); }

    // Null when nothing is stored for that market date. The caller holds the lock for as long
    // as it reads through the pointer.
    const date::year_month_day* settlement(date::year_month_day market_date) const;
    const std::vector<SchedulePeriod>* schedule(date::year_month_day market_date) const;
    const std::vector<CashFlow>* flows(date::year_month_day market_date) const;
    const std::vector<SchedulePeriod>* coupon_schedule() const;
    std::optional<std::int32_t> frequency() const { return frequency_; }

    // Each store gives back the value it keeps.
    date::year_month_day store_settlement(date::year_month_day market_date,
                                          date::year_month_day settlement);
    const std::vector<SchedulePeriod>& store_schedule(date::year_month_day market_date,
                                                      std::vector<SchedulePeriod> rows);
    const std::vector<CashFlow>& store_flows(date::year_month_day market_date,
                                             std::vector<CashFlow> rows);
    const std::vector<SchedulePeriod>& store_coupon_schedule(std::vector<SchedulePeriod> rows);
    std::int32_t store_frequency(std::int32_t frequency);

private:
    bool holds(date::year_month_day market_date) const {
        return market_date_ && *market_date_ == market_date;
    }
    void rekey(date::year_month_day market_date);

    std::recursive_mutex mutex_;
    std::optional<date::year_month_day> market_date_;  // of the three entries below
    std::optional<date::year_month_day> settlement_;
    std::optional<std::vector<SchedulePeriod>> schedule_;
    std::optional<std::vector<CashFlow>> flows_;
    std::optional<std::vector<SchedulePeriod>> coupon_schedule_;
    std::optional<std::int32_t> frequency_;
};

}  // namespace LinearInstruments
