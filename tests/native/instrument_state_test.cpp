// The owner of an instrument's quote and caches: one lock a call, what a view hands out stays
// put while the view lives, one invalidation rule, and callers that must not wait are told the
// lock is busy instead of waiting for it.

#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <date/date.h>
#include <gtest/gtest.h>

#include "instruments/instrument_state.hpp"
#include "test_support.hpp"

namespace {

using date::year_month_day;
using LinearInstruments::InstrumentState;
using LinearInstruments::Quote;
using test_support::ymd;
using View = InstrumentState::View;

const year_month_day kMarket = ymd(2021, 3, 1);
const year_month_day kLater = ymd(2021, 6, 1);

std::vector<SchedulePeriod> rows(int count) {
    return std::vector<SchedulePeriod>(count, SchedulePeriod{kMarket, kLater, 92, 0.25, kLater});
}

// Whatever `ask` answers on another thread, the calling thread holding nothing else.
template <typename Ask>
auto from_another_thread(Ask ask) {
    decltype(ask()) answer{};
    std::thread([&] { answer = ask(); }).join();
    return answer;
}

TEST(InstrumentStateLock, TryCallsSucceedWhileNoCallRuns) {
    InstrumentState state({0.99, QuoteType::CLEAN_PRICE});
    ASSERT_EQ(state.try_quote(), (std::optional<Quote>{{0.99, QuoteType::CLEAN_PRICE}}));
    EXPECT_TRUE(state.try_set_quote({0.04, QuoteType::RATE}));
    EXPECT_EQ(state.quote(), (Quote{0.04, QuoteType::RATE}));
}

TEST(InstrumentStateLock, TryCallsGiveUpWhileACallRuns) {
    InstrumentState state({0.99, QuoteType::CLEAN_PRICE});
    state.with_view(kMarket, [&](View&) {
        EXPECT_EQ(from_another_thread([&] { return state.try_quote(); }), std::nullopt);
        EXPECT_FALSE(from_another_thread([&] {
            return state.try_set_quote({1.0, QuoteType::PRICE});
        }));
        return 0;
    });
    EXPECT_EQ(state.quote(), (Quote{0.99, QuoteType::CLEAN_PRICE}));
}

TEST(InstrumentStateView, WhatAViewHandsOutStaysInPlaceForItsLife) {
    const InstrumentState state({1.0, QuoteType::DIRTY_PRICE});
    state.with_view(kLater, [&](View& old) {  // entries of another market date first
        old.schedule([] { return rows(1); });
        return 0;
    });
    state.with_view(kMarket, [&](View& view) {
        const std::vector<SchedulePeriod>& schedule = view.schedule([] { return rows(3); });
        const std::vector<SchedulePeriod>& full = view.coupon_schedule([] { return rows(5); });
        // Later entries of the same market date leave the earlier ones where they are.
        view.settlement([] { return kMarket; });
        view.flows([] { return std::vector<CashFlow>(3); });
        EXPECT_EQ(
            &view.schedule([]() -> std::vector<SchedulePeriod> { throw std::logic_error(""); }),
            &schedule);
        EXPECT_EQ(&view.coupon_schedule([] { return rows(1); }), &full);
        EXPECT_EQ(schedule.size(), 3U);
        return 0;
    });
}

TEST(InstrumentStateView, AnotherMarketDateDropsOnlyTheEntriesOfTheLastOne) {
    const InstrumentState state({1.0, QuoteType::DIRTY_PRICE});
    state.with_view(kMarket, [&](View& view) {
        view.settlement([] { return kMarket; });
        view.schedule([] { return rows(3); });
        view.coupon_schedule([] { return rows(5); });
        view.frequency([] { return 4; });
        return 0;
    });
    state.with_view(kLater, [&](View& view) {
        EXPECT_EQ(view.settlement([] { return kLater; }), kLater);
        EXPECT_EQ(view.schedule([] { return rows(2); }).size(), 2U);
        EXPECT_EQ(view.coupon_schedule([] { return rows(1); }).size(), 5U);
        EXPECT_EQ(view.frequency([] { return 2; }), 4);
        return 0;
    });
    EXPECT_EQ(state.frequency([] { return 1; }), 4);
}

TEST(InstrumentStateView, AFailedComputationStoresNothingAndDropsNothing) {
    const InstrumentState state({1.0, QuoteType::DIRTY_PRICE});
    state.with_view(kMarket, [&](View& view) { return view.settlement([] { return kMarket; }); });
    EXPECT_THROW(state.with_view(kLater,
                                 [&](View& view) {
                                     return view.settlement([]() -> year_month_day {
                                         throw std::runtime_error("no");
                                     });
                                 }),
                 std::runtime_error);
    state.with_view(kMarket, [&](View& view) {
        EXPECT_EQ(view.settlement([] { return kLater; }), kMarket);
        return 0;
    });
}

TEST(InstrumentStateCopies, ACopyKeepsTheQuoteAndStartsEmpty) {
    InstrumentState state({0.97, QuoteType::CLEAN_PRICE});
    state.with_view(kMarket, [&](View& view) { return view.settlement([] { return kMarket; }); });
    const InstrumentState copy = state;
    EXPECT_EQ(copy.quote(), state.quote());
    copy.with_view(kMarket, [&](View& view) {
        EXPECT_EQ(view.settlement([] { return kLater; }), kLater);
        return 0;
    });
    // Assignment takes the other's quote and drops what was worked out for the old terms.
    InstrumentState assigned({0.5, QuoteType::PRICE});
    assigned.with_view(kMarket, [&](View& view) { return view.frequency([] { return 2; }); });
    assigned = state;
    EXPECT_EQ(assigned.quote(), (Quote{0.97, QuoteType::CLEAN_PRICE}));
    EXPECT_EQ(assigned.frequency([] { return 12; }), 12);
}

}  // namespace
