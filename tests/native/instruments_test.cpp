// Bond internals below the Python face: schedules on calendars with holidays (Python calendars
// never have any), the coupon schedule built once with the first context's calendar, and the
// compounding frequency of periods that a schedule could never be built from.

#include <atomic>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <date/date.h>
#include <gtest/gtest.h>

#include "core/calibration_config.hpp"
#include "core/evaluation_context.hpp"
#include "curves/nss_bond_curve.hpp"
#include "dates/day_count.hpp"
#include "dates/holiday_calendar.hpp"
#include "dates/tenor.hpp"
#include "instruments/bond.hpp"
#include "instruments/bond_schedule.hpp"
#include "instruments/debt_instrument.hpp"
#include "instruments/yield_pricer.hpp"
#include "test_support.hpp"

namespace {

using Calendar::BusinessDayConvention;
using Calendar::DayCountMethod;
using Calendar::HolidayCalendar;
using date::year_month_day;
using LinearInstruments::Bond;
using LinearInstruments::YieldPricer;
using test_support::expect_throw_message;
using test_support::ymd;

HolidayCalendar calendar_with(std::vector<year_month_day> holidays) {
    HolidayCalendar calendar;
    calendar.set_holidays(std::move(holidays));
    return calendar;
}

EvaluationContext context(year_month_day market_date, const HolidayCalendar& calendar) {
    EvaluationContext ctx(market_date, CalibrationConfig{});
    ctx.set_calendars({{"CAL", calendar}});
    return ctx;
}

Bond quarterly_bond(const std::string& pay_freq) {
    return Bond("TREASURY", "EUR", ymd(2021, 1, 30), ymd(2021, 1, 30), ymd(2022, 1, 30),
                BusinessDayConvention::MODIFIED_FOLLOWING, DayCountMethod::ACT_360, "CAL", 1.0,
                0.05, QuoteType::CLEAN_PRICE, 100.0, Tenor("0D"), Tenor(pay_freq),
                YieldCalcType::STREET);
}

TEST(CouponSchedule, HolidaysMovePaymentsButNotAccrualDates) {
    // 30 April 2021 is a Friday made a holiday: following would leave April, so modified
    // following goes back to Thursday. 30 July 2021 is a holiday Friday too, and 1 August is
    // a Sunday, so following lands on Monday 2 August, out of July: back to Thursday 29 July.
    const HolidayCalendar calendar = calendar_with({ymd(2021, 4, 30), ymd(2021, 7, 30)});
    const auto rows = LinearInstruments::coupon_periods(
        LinearInstruments::generate_coupon_schedule(
            ymd(2021, 1, 30), ymd(2021, 10, 30), Tenor("3M"),
            BusinessDayConvention::MODIFIED_FOLLOWING, DayCountMethod::ACT_360, calendar),
        DayCountMethod::ACT_360, Tenor("3M"), false);

    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].accrual_end, ymd(2021, 4, 30));
    EXPECT_EQ(rows[0].payment_date, ymd(2021, 4, 29));
    EXPECT_EQ(rows[0].day_count, 90);
    EXPECT_DOUBLE_EQ(rows[0].year_fraction, 90.0 / 360.0);
    EXPECT_EQ(rows[1].accrual_end, ymd(2021, 7, 30));
    EXPECT_EQ(rows[1].payment_date, ymd(2021, 7, 29));
    // Saturday 30 October rolls forward to Monday 1 November, out of October: back to Friday.
    EXPECT_EQ(rows[2].accrual_end, ymd(2021, 10, 30));
    EXPECT_EQ(rows[2].payment_date, ymd(2021, 10, 29));
}

TEST(CouponSchedule, StubPaymentIsAdjustedToo) {
    const HolidayCalendar calendar = calendar_with({ymd(2021, 3, 1)});
    const auto rows = LinearInstruments::coupon_periods(
        LinearInstruments::generate_coupon_schedule(ymd(2020, 1, 15), ymd(2021, 3, 1), Tenor("6M"),
                                                    BusinessDayConvention::FOLLOWING,
                                                    DayCountMethod::ACT_365F, calendar),
        DayCountMethod::ACT_365F, Tenor("6M"), false);

    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].accrual_start, ymd(2021, 1, 15));
    EXPECT_EQ(rows[2].accrual_end, ymd(2021, 3, 1));
    EXPECT_EQ(rows[2].payment_date, ymd(2021, 3, 2));
    EXPECT_EQ(rows[2].day_count, 45);
    EXPECT_DOUBLE_EQ(rows[2].year_fraction, 45.0 / 365.0);
}

// Each row carries the regular period ACT/ACT (ICMA) measures it against: its own dates for a
// whole period, the notional periods ending on the first coupon date for an irregular first
// one, and the period the maturity falls in for a short final one.
TEST(CouponSchedule, LongFirstAndShortLastRowsCarryTheirRegularPeriods) {
    const auto schedule = LinearInstruments::generate_coupon_schedule(
        ymd(2020, 1, 10), ymd(2022, 2, 15), Tenor("6M"), BusinessDayConvention::NO_ADJ,
        DayCountMethod::ACT_ACT, HolidayCalendar{}, false, ymd(2020, 9, 30));

    ASSERT_EQ(schedule.size(), 4u);
    const LinearInstruments::CouponPeriod first = schedule[0];
    EXPECT_EQ(first.accrual_start, ymd(2020, 1, 10));
    EXPECT_EQ(first.accrual_end, ymd(2020, 9, 30));
    EXPECT_TRUE(first.irregular_first);
    EXPECT_EQ(first.regular_start, ymd(2020, 3, 30));
    EXPECT_EQ(first.regular_end, ymd(2020, 9, 30));
    for (std::size_t k : {1u, 2u}) {
        const LinearInstruments::CouponPeriod row = schedule[k];
        EXPECT_FALSE(row.irregular_first);
        EXPECT_EQ(row.regular_start, row.accrual_start);
        EXPECT_EQ(row.regular_end, row.accrual_end);
    }
    const LinearInstruments::CouponPeriod last = schedule[3];
    EXPECT_EQ(last.accrual_start, ymd(2021, 9, 30));
    EXPECT_EQ(last.accrual_end, ymd(2022, 2, 15));
    EXPECT_EQ(last.regular_start, ymd(2021, 9, 30));
    EXPECT_EQ(last.regular_end, ymd(2022, 3, 30));
    EXPECT_TRUE(schedule.ends_with_stub());

    // The long first period is a whole period plus 80 of the 182 days of the notional period
    // before it; the short last one 138 of the 181 days of its regular period.
    const auto rows =
        LinearInstruments::coupon_periods(schedule, DayCountMethod::ACT_ACT, Tenor("6M"), false);
    EXPECT_DOUBLE_EQ(rows[0].year_fraction, 0.5 + 0.5 * 80.0 / 182.0);
    EXPECT_DOUBLE_EQ(rows[1].year_fraction, 0.5);
    EXPECT_DOUBLE_EQ(rows[3].year_fraction, 0.5 * 138.0 / 181.0);
}

TEST(CouponSchedule, ShortFirstRowLiesInsideItsNotionalPeriod) {
    const auto schedule = LinearInstruments::generate_coupon_schedule(
        ymd(2020, 5, 1), ymd(2021, 6, 30), Tenor("6M"), BusinessDayConvention::NO_ADJ,
        DayCountMethod::ACT_ACT, HolidayCalendar{}, false, ymd(2020, 6, 30));

    ASSERT_EQ(schedule.size(), 3u);
    EXPECT_TRUE(schedule[0].irregular_first);
    EXPECT_EQ(schedule[0].regular_start, ymd(2019, 12, 30));
    EXPECT_EQ(schedule[0].regular_end, ymd(2020, 6, 30));
    EXPECT_FALSE(schedule.ends_with_stub());
    EXPECT_EQ(schedule[2].regular_end, ymd(2021, 6, 30));
    const auto rows =
        LinearInstruments::coupon_periods(schedule, DayCountMethod::ACT_ACT, Tenor("6M"), false);
    // 60 of the notional period's 183 days.
    EXPECT_DOUBLE_EQ(rows[0].year_fraction, 0.5 * 60.0 / 183.0);
}

// Rows are stored in four bytes while the schedule spans less than 179 years and in eight
// beyond; the rows read back are the same either way.
TEST(CouponSchedule, LongSchedulesReadBackTheSameRows) {
    const HolidayCalendar calendar = calendar_with({ymd(2030, 3, 1), ymd(2199, 3, 1)});
    const auto schedule_until = [&](year_month_day maturity) {
        return LinearInstruments::generate_coupon_schedule(ymd(2021, 3, 1), maturity, Tenor("1Y"),
                                                           BusinessDayConvention::FOLLOWING,
                                                           DayCountMethod::ACT_365F, calendar);
    };
    const auto narrow = schedule_until(ymd(2121, 3, 1));
    const auto wide = schedule_until(ymd(2221, 3, 1));
    ASSERT_EQ(narrow.size(), 100u);
    ASSERT_EQ(wide.size(), 200u);
    for (std::size_t k = 0; k < narrow.size(); ++k) {
        EXPECT_EQ(narrow[k].accrual_start, wide[k].accrual_start);
        EXPECT_EQ(narrow[k].accrual_end, wide[k].accrual_end);
        EXPECT_EQ(narrow[k].payment_date, wide[k].payment_date);
    }
    EXPECT_EQ(narrow[8].payment_date, ymd(2030, 3, 4));  // a holiday Friday before a weekend
    EXPECT_EQ(wide[177].payment_date, ymd(2199, 3, 4));  // past the 179 years
    EXPECT_EQ(wide[199].accrual_end, ymd(2221, 3, 1));
    EXPECT_EQ(wide.holding(ymd(2200, 7, 1)), 179u);
}

TEST(BondCaches, CouponScheduleKeepsTheFirstCalendar) {
    Bond bond = quarterly_bond("3M");
    const EvaluationContext first = context(ymd(2021, 3, 1), HolidayCalendar{});
    ASSERT_EQ(bond.flows(first).front().payment_date, ymd(2021, 4, 30));

    // A later context whose calendar closes both the market date and the next roll date: the
    // settlement date follows the new calendar, the coupon payments stay as first built.
    const EvaluationContext later =
        context(ymd(2021, 5, 3), calendar_with({ymd(2021, 5, 3), ymd(2021, 7, 30)}));
    EXPECT_EQ(bond.get_settlement_date(later), ymd(2021, 5, 4));
    const auto rows = bond.schedule(later);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().accrual_start, ymd(2021, 5, 4));
    EXPECT_EQ(rows.front().payment_date, ymd(2021, 7, 30));
}

TEST(BondCaches, SameMarketDateReturnsTheStoredRowsWhateverTheCalendar) {
    Bond bond = quarterly_bond("3M");
    const auto rows = bond.schedule(context(ymd(2021, 3, 1), HolidayCalendar{}));
    // Another calendar under the same name would move the settlement date and a payment date;
    // the market date alone keys the caches, so nothing moves.
    const EvaluationContext other =
        context(ymd(2021, 3, 1), calendar_with({ymd(2021, 3, 1), ymd(2021, 4, 30)}));
    const auto again = bond.schedule(other);
    ASSERT_EQ(again.size(), rows.size());
    EXPECT_EQ(again.front().accrual_start, ymd(2021, 3, 1));
    EXPECT_EQ(again.front().payment_date, ymd(2021, 4, 30));
    EXPECT_EQ(bond.get_settlement_date(other), ymd(2021, 3, 1));
}

TEST(CompoundingFrequency, PeriodWithoutMonthsIsRefused) {
    // No schedule can be built from these periods, so no street price ever asks; the
    // frequency refuses them on its own rather than divide by zero.
    for (const char* text : {"0M", "-6M", "0Y"}) {
        Bond bond = quarterly_bond(text);
        SCOPED_TRACE(text);
        expect_throw_message<std::runtime_error>(
            [&bond] { bond.compounding_frequency(); },
            "PayFreq is not supported for Yield Componding computations");
        // Nothing was stored: the same bond with a usable period gets its frequency.
        bond.pay_freq = Tenor("3M");
        EXPECT_EQ(bond.compounding_frequency(), 4);
    }
}

TEST(CompoundingFrequency, IsCachedForTheLifeOfTheBond) {
    Bond bond = quarterly_bond("3M");
    EXPECT_EQ(bond.compounding_frequency(), 4);
    bond.pay_freq = Tenor("2W");  // would be refused if it were looked at again
    EXPECT_EQ(bond.compounding_frequency(), 4);
}

// An instrument kind that a curve knows nothing about: only the base's market price.
class Unpriced final : public LinearInstruments::DebtInstrument {
public:
    Unpriced()
        : DebtInstrument("X", "EUR", ymd(2021, 1, 30), ymd(2022, 1, 30),
                         BusinessDayConvention::NO_ADJ, DayCountMethod::ACT_360, "CAL", 1.0,
                         QuoteType::PRICE, 100.0, Tenor("0D")) {}
    std::vector<SchedulePeriod> schedule(const EvaluationContext&) const override { return {}; }
    std::vector<CashFlow> flows(const EvaluationContext&) const override { return {}; }
};

TEST(CurveInstruments, AKindWithoutAMarketPriceIsRefusedThroughTheBase) {
    Unpriced instrument;
    YieldCurves::NSSBondCurve curve("c", ymd(2021, 3, 1), {}, DayCountMethod::ACT_365F,
                                    {&instrument}, DiscountingType::CONTINUOUS);
    expect_throw_message<std::runtime_error>(
        [&] { curve.calibrate(context(ymd(2021, 3, 1), HolidayCalendar{})); },
        "Unsupported instrument type");
}

TEST(InstrumentThreads, OneBondValuedRequotedAndReadFromSeveralThreads) {
    // Each thread values at its own market date, so every valuation replaces what another
    // thread cached; results must still be those of a bond valued alone.
    Bond bond = quarterly_bond("3M");
    const std::vector<year_month_day> dates = {ymd(2021, 3, 1), ymd(2021, 6, 15), ymd(2021, 9, 1),
                                               ymd(2021, 11, 30)};
    std::vector<double> expected;
    for (const year_month_day market_date : dates) {
        Bond alone = quarterly_bond("3M");
        expected.push_back(alone.clean_price(context(market_date, HolidayCalendar{})) +
                           alone.accrued_interests(context(market_date, HolidayCalendar{})));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < dates.size(); ++t) {
        threads.emplace_back([&, t] {
            const EvaluationContext ctx = context(dates[t], HolidayCalendar{});
            for (int i = 0; i < 300; ++i) {
                bond.set_quote(1.0, QuoteType::CLEAN_PRICE);
                if (bond.get_quote_type() != QuoteType::CLEAN_PRICE || bond.get_quote() != 1.0) {
                    ++mismatches;
                }
                const double dirty = bond.clean_price(ctx) + bond.accrued_interests(ctx);
                if (dirty != expected[t] || bond.flows(ctx).empty() ||
                    bond.schedule(ctx).front().accrual_end <= dates[t]) {
                    ++mismatches;
                }
                bond.yield(ctx);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

// What a caller holding the GIL may ask in place: nothing until the bond is valued at the market
// date, then the very numbers of the calls that value it, whatever the quote.
TEST(QuickValuations, DeclineUntilValuedThenMatchTheFullCalls) {
    for (const auto& [quote, quote_type] :
         {std::pair{0.99, QuoteType::CLEAN_PRICE}, std::pair{1.01, QuoteType::DIRTY_PRICE},
          std::pair{0.045, QuoteType::RATE}}) {
        const Bond bond("TREASURY", "EUR", ymd(2021, 1, 30), ymd(2021, 1, 30), ymd(2031, 1, 30),
                        BusinessDayConvention::FOLLOWING, DayCountMethod::ACT_365F, "CAL", quote,
                        0.05, quote_type, 100.0, Tenor("1D"), Tenor("6M"), YieldCalcType::STREET);
        const EvaluationContext ctx = context(ymd(2021, 3, 1), HolidayCalendar{});
        EXPECT_FALSE(bond.try_quick_accrued_interests(ctx));
        EXPECT_FALSE(bond.try_quick_dirty_price(ctx));
        EXPECT_FALSE(bond.try_quick_clean_price(ctx));
        // Between them they store the accrued interest and the pricer, whatever the quote.
        bond.accrued_interests(ctx);
        bond.price_from_yield(0.04, ctx);
        EXPECT_EQ(bond.try_quick_accrued_interests(ctx), bond.accrued_interests(ctx));
        EXPECT_EQ(bond.try_quick_dirty_price(ctx), bond.dirty_price(ctx));
        EXPECT_EQ(bond.try_quick_clean_price(ctx), bond.clean_price(ctx));
        EXPECT_FALSE(bond.try_quick_dirty_price(context(ymd(2021, 3, 2), HolidayCalendar{})));
    }
}

TEST(InstrumentCopies, ACopyStartsWithAnEmptyCache) {
    Bond bond = quarterly_bond("3M");
    bond.schedule(context(ymd(2021, 3, 1), HolidayCalendar{}));
    Bond copy = bond;
    // The copy builds its coupon schedule afresh, with the calendar it is first given.
    const auto rows =
        copy.coupon_schedule(context(ymd(2021, 3, 1), calendar_with({ymd(2021, 4, 30)})));
    EXPECT_EQ(rows.front().payment_date, ymd(2021, 4, 29));  // rolled back within April
    const auto original = bond.coupon_schedule(context(ymd(2021, 3, 1), HolidayCalendar{}));
    EXPECT_EQ(original.front().payment_date, ymd(2021, 4, 30));
}

// The Newton solve's price of regular periods works its powers of the discount factor out by
// multiplication: it must stay the published price to rounding, with that price's own slope.
TEST(YieldPricerSlope, RegularPeriodsMatchThePriceAndItsDerivative) {
    struct Terms {
        double coupon, frequency, first_fraction, rows;
    };
    // Two rows (no annuity left between), a 30-year semiannual bond, a century of months.
    for (const Terms& terms : {Terms{0.05, 2, 0.4, 2}, Terms{0.0475, 2, 0.83, 60},
                               Terms{0.03, 12, 0.5, 1200}, Terms{0.0, 1, 1.0, 7}}) {
        const YieldPricer street = YieldPricer::regular_periods(terms.coupon, terms.frequency,
                                                                terms.first_fraction, terms.rows);
        for (const YieldPricer& pricer : {street, street.with_simple_first_fraction()}) {
            // Negative, zero, either side of the small-rate form, ordinary and high yields.
            for (const double yield_rate : {-0.05, -1e-5, 0.0, 1.9e-4, 2.1e-4, 0.045, 0.3}) {
                SCOPED_TRACE("rows " + std::to_string(terms.rows) + " at " +
                             std::to_string(yield_rate));
                const auto at = pricer.with_slope(yield_rate);
                const auto exact = pricer.with_derivatives(yield_rate);
                EXPECT_NEAR(at.value, pricer(yield_rate), 1e-13 * std::abs(pricer(yield_rate)));
                EXPECT_NEAR(at.slope, exact.first, 1e-10 * std::abs(exact.first));
            }
        }
    }
}

}  // namespace
