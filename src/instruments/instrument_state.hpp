#pragma once
// What of an instrument changes after construction, in one owner: the quote, what valuations
// have worked out so far, and the lock that guards both.
//
// The lock is a plain mutex taken once per public call: by the quote's own calls, and by
// with_view, which hands one call of the instrument a View of the quote and the caches for the
// call's whole length. Everything the call works out goes through that view (never through
// another public call), so nothing takes the lock twice.
//
// One invalidation rule: the settlement date, the cash flows, the accrued interest and the
// yield pricer belong to one market date, and storing any of them for
// another market date drops the others first; the full coupon schedule and the compounding
// frequency hold for every market date and are kept for the life of the instrument. Nothing is
// dropped by a failed computation, since only a computed result is stored. A View serves one market
// date, so what it hands out stays in place (and every reference to it valid) for as long as the
// view lives.
//
// Lock order: a curve's lock before an instrument's (a curve writes new quotes under both);
// holding an instrument's lock, nothing takes another lock or the GIL.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <date/date.h>

#include "instruments/cash_flow.hpp"
#include "instruments/coupon_schedule.hpp"
#include "instruments/quote_type.hpp"
#include "instruments/yield_pricer.hpp"

namespace LinearInstruments {

// A quote and what it quotes, always read and written together.
using Quote = std::pair<double, QuoteType>;

class InstrumentState {
public:
    explicit InstrumentState(Quote quote) : quote_(quote) {}
    // A copy has the same quote, nothing worked out yet and a lock of its own.
    InstrumentState(const InstrumentState& other) : quote_(other.quote()) {}
    // The assigned instrument has other terms: it takes the other's quote, and whatever was
    // worked out for the old terms goes.
    InstrumentState& operator=(const InstrumentState& other);

    Quote quote() const;
    void set_quote(Quote quote);
    // The same, done only if the lock is free at once (else nullopt or false): for a caller
    // that must not wait for a valuation running on another thread.
    std::optional<Quote> try_quote() const;
    bool try_set_quote(Quote quote);

    class View;

    // work(view) under the lock, with a view for `market_date`; work's result.
    template <typename Work>
    auto with_view(date::year_month_day market_date, Work&& work) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        View view(*this, market_date);
        return work(view);
    }

    // The same when the lock is free at once: work's result, or nullopt (work not run) when the
    // lock is busy. For a caller holding the GIL, which must not wait for the lock.
    template <typename Work>
    auto try_with_view(date::year_month_day market_date, Work&& work) const {
        using Result = decltype(work(std::declval<View&>()));
        const std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) {
            return std::optional<Result>{};
        }
        View view(*this, market_date);
        return std::optional<Result>{work(view)};
    }

    // The compounding frequency, compute()'s the first time: for a call that needs no view.
    template <typename Compute>
    std::int32_t frequency(Compute&& compute) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return frequency_locked(compute);
    }

private:
    template <typename Compute>
    std::int32_t frequency_locked(Compute&& compute) const {
        if (!frequency_) {
            frequency_ = compute();
        }
        return *frequency_;
    }
    bool holds(date::year_month_day market_date) const {
        return market_date_ && *market_date_ == market_date;
    }
    // Drops the entries of another market date, before one for `market_date` is stored.
    void rekey(date::year_month_day market_date) const;

    // The caches are filled by valuations that are themselves const. The lock is the one member
    // every call writes; it sits between two runs of other members a cache line long or longer,
    // so that its line never holds another object's bytes: threads valuing neighbouring
    // instruments (a book split every other bond) never write to one line.
    mutable std::optional<YieldPricer> pricer_;
    mutable std::mutex mutex_;
    Quote quote_;
    // Of the settlement date, the accrued interest, the flows and the pricer.
    mutable std::optional<date::year_month_day> market_date_;
    mutable std::optional<date::year_month_day> settlement_;
    mutable std::optional<double> accrued_;
    mutable std::optional<std::vector<CashFlow>> flows_;
    mutable std::optional<CouponSchedule> coupon_schedule_;
    mutable std::optional<std::int32_t> frequency_;

    static constexpr std::size_t kCacheLine = 64;
    static_assert(sizeof(std::optional<YieldPricer>) >= kCacheLine);
    static_assert(sizeof(std::optional<std::vector<CashFlow>>) +
                      sizeof(std::optional<CouponSchedule>) >=
                  kCacheLine);
};

// One public call's access to the quote and the caches, under the lock. Each cached entry is
// the stored one, or compute()'s result, stored first (nothing is stored when compute throws).
// A compute may read other entries through the same view.
class InstrumentState::View {
public:
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const Quote& quote() const { return state_.quote_; }
    date::year_month_day market_date() const { return market_date_; }

    template <typename Compute>
    date::year_month_day settlement(Compute&& compute) {
        return cached(state_.settlement_, compute);
    }
    template <typename Compute>
    const std::vector<CashFlow>& flows(Compute&& compute) {
        return cached(state_.flows_, compute);
    }
    template <typename Compute>
    double accrued(Compute&& compute) {
        return cached(state_.accrued_, compute);
    }
    template <typename Compute>
    const YieldPricer& pricer(Compute&& compute) {
        return cached(state_.pricer_, compute);
    }
    // Whether the accrued interest and the yield pricer of the view's market date are stored:
    // a valuation that needs nothing else is then quick (a solve aside).
    bool valued() const { return state_.holds(market_date_) && state_.accrued_ && state_.pricer_; }
    template <typename Compute>
    const CouponSchedule& coupon_schedule(Compute&& compute) {
        if (!state_.coupon_schedule_) {
            state_.coupon_schedule_.emplace(compute());
        }
        return *state_.coupon_schedule_;
    }
    template <typename Compute>
    std::int32_t frequency(Compute&& compute) {
        return state_.frequency_locked(compute);
    }

private:
    friend class InstrumentState;
    View(const InstrumentState& state, date::year_month_day market_date)
        : state_(state), market_date_(market_date) {}

    // An entry of the view's market date.
    template <typename Value, typename Compute>
    const Value& cached(std::optional<Value>& entry, Compute& compute) {
        if (state_.holds(market_date_) && entry) {
            return *entry;
        }
        Value value = compute();
        state_.rekey(market_date_);
        return entry.emplace(std::move(value));
    }

    const InstrumentState& state_;
    const date::year_month_day market_date_;
};

}  // namespace LinearInstruments
