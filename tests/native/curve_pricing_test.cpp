// Model prices on a curve's own clock: times from the curve date under the curve's day count,
// flows carried to the instrument's settlement date. A flat curve makes the expected value a
// single exponential of the day distance, whatever the instrument's own day count.

#include <cmath>
#include <stdexcept>
#include <vector>

#include <date/date.h>
#include <gtest/gtest.h>

#include "core/calibration_config.hpp"
#include "core/evaluation_context.hpp"
#include "curves/curve_pricing.hpp"
#include "curves/yield_curve.hpp"
#include "dates/holiday_calendar.hpp"
#include "instruments/bill.hpp"
#include "instruments/bond.hpp"
#include "test_support.hpp"

namespace {

using Calendar::BusinessDayConvention;
using Calendar::DayCountMethod;
using date::year_month_day;
using test_support::expect_throw_message;
using test_support::ymd;

const year_month_day kCurveDate = ymd(2024, 3, 4);  // a Monday
constexpr double kRate = 0.04;

// Continuously compounded at kRate over days / 365 from the curve date.
class FlatCurve final : public YieldCurves::YieldCurve {
public:
    double get_spot_rate(const EvaluationContext&, const year_month_day&) override { return kRate; }
    double get_df(const EvaluationContext&, const year_month_day& day) override {
        return std::exp(-kRate * days_from_curve_date(day) / 365.0);
    }
    double get_fwd(const EvaluationContext&, const year_month_day&,
                   const year_month_day&) override {
        return kRate;
    }
    void set_quotes(const std::vector<std::pair<double, QuoteType>>&) override {}
    year_month_day get_curve_date() const override { return kCurveDate; }
    DayCountMethod get_day_count() const override { return DayCountMethod::ACT_365F; }

    static double days_from_curve_date(const year_month_day& day) {
        return static_cast<double>((date::sys_days{day} - date::sys_days{kCurveDate}).count());
    }
};

EvaluationContext context() {
    // The market date is not the curve date: the pricing must value at the curve date.
    EvaluationContext ctx(ymd(2024, 1, 10), CalibrationConfig{});
    ctx.set_calendars({{"CAL", Calendar::HolidayCalendar{}}});
    return ctx;
}

LinearInstruments::Bill bill(year_month_day maturity, double face_value = 100.0) {
    return LinearInstruments::Bill("T", "USD", ymd(2023, 12, 1), maturity,
                                   BusinessDayConvention::FOLLOWING, DayCountMethod::ACT_360, "CAL",
                                   0.05, QuoteType::RATE, face_value, Tenor("2D"));
}

TEST(CurvePricing, BillIsItsFaceDiscountedFromSettlementOnTheCurvesDayCount) {
    FlatCurve curve;
    const LinearInstruments::Bill three_months = bill(ymd(2024, 6, 4));
    // Settlement two days after the curve date, 6 March; 90 days to maturity on the curve's
    // ACT/365F, not the bill's ACT/360 time.
    EXPECT_NEAR(YieldCurves::model_dirty_price(curve, context(), &three_months),
                std::exp(-kRate * 90.0 / 365.0), 1e-15);
}

TEST(CurvePricing, BondSumsItsFlowsCarriedToSettlement) {
    FlatCurve curve;
    const LinearInstruments::Bond bond(
        "T", "USD", ymd(2023, 11, 15), ymd(2023, 11, 15), ymd(2026, 11, 15),
        BusinessDayConvention::FOLLOWING, DayCountMethod::ACT_360, "CAL", 0.99, 0.05,
        QuoteType::CLEAN_PRICE, 100.0, Tenor("1D"), Tenor("6M"), YieldCalcType::STREET);
    EvaluationContext at_curve_date = context();
    at_curve_date.market_date = kCurveDate;
    const year_month_day settlement = bond.get_settlement_date(at_curve_date);
    double expected = 0.0;
    for (const CashFlow& flow : bond.flows(at_curve_date)) {
        const double days = FlatCurve::days_from_curve_date(flow.payment_date) -
                            FlatCurve::days_from_curve_date(settlement);
        expected += flow.amount / 100.0 * std::exp(-kRate * days / 365.0);
    }
    const std::vector<const LinearInstruments::DebtInstrument*> both{&bond, &bond};
    const std::vector<double> prices = YieldCurves::model_dirty_prices(curve, context(), both);
    ASSERT_EQ(prices.size(), 2u);
    EXPECT_NEAR(prices[0], expected, 1e-14);
    EXPECT_EQ(prices[0], prices[1]);
}

TEST(CurvePricing, RefusesWhatHasNoPrice) {
    FlatCurve curve;
    const LinearInstruments::Bill matured = bill(ymd(2024, 3, 5));  // before settlement
    expect_throw_message<std::runtime_error>(
        [&] { YieldCurves::model_dirty_price(curve, context(), &matured); },
        "Cannot price an instrument that matured on 2024-03-05");
    const LinearInstruments::Bill no_face = bill(ymd(2024, 6, 4), 0.0);
    expect_throw_message<std::runtime_error>(
        [&] { YieldCurves::model_dirty_price(curve, context(), &no_face); },
        "Cannot price an instrument whose face value is zero");
    expect_throw_message<std::runtime_error>(
        [&] { YieldCurves::model_dirty_price(curve, context(), nullptr); },
        "Unsupported instrument type");
}

}  // namespace
