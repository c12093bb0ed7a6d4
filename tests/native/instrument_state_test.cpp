// The owner of an instrument's quote and caches: one lock a call, what a view hands out stays
// put while the view lives, one invalidation rule, and callers that must not wait are told the
// lock is busy instead of waiting for it.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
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

// A coupon schedule of `count` rows (their dates do not matter here).
LinearInstruments::CouponSchedule rows(std::size_t count) {
    std::vector<LinearInstruments::CouponSchedule::Row> stored;
    for (std::size_t k = 0; k < count; ++k) {
        stored.push_back({kLater, kLater});
    }
    return LinearInstruments::CouponSchedule(kMarket, std::move(stored), kMarket, false, kLater);
}

std::vector<CashFlow> flows(std::size_t count) { return std::vector<CashFlow>(count); }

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
        old.flows([] { return flows(1); });
        return 0;
    });
    state.with_view(kMarket, [&](View& view) {
        const std::vector<CashFlow>& stored = view.flows([] { return flows(3); });
        const LinearInstruments::CouponSchedule& full =
            view.coupon_schedule([] { return rows(5); });
        // Later entries of the same market date leave the earlier ones where they are.
        view.settlement([] { return kMarket; });
        view.accrued([] { return 0.01; });
        EXPECT_EQ(&view.flows([]() -> std::vector<CashFlow> { throw std::logic_error(""); }),
                  &stored);
        EXPECT_EQ(&view.coupon_schedule([] { return rows(1); }), &full);
        EXPECT_EQ(stored.size(), 3U);
        return 0;
    });
}

TEST(InstrumentStateView, AnotherMarketDateDropsOnlyTheEntriesOfTheLastOne) {
    const InstrumentState state({1.0, QuoteType::DIRTY_PRICE});
    state.with_view(kMarket, [&](View& view) {
        view.settlement([] { return kMarket; });
        view.flows([] { return flows(3); });
        view.coupon_schedule([] { return rows(5); });
        view.frequency([] { return 4; });
        return 0;
    });
    state.with_view(kLater, [&](View& view) {
        EXPECT_EQ(view.settlement([] { return kLater; }), kLater);
        EXPECT_EQ(view.flows([] { return flows(2); }).size(), 2U);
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
