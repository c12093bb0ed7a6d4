#include "curves/curve_pricing.hpp"

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "dates/day_count.hpp"
#include "instruments/messages.hpp"

namespace YieldCurves {

namespace {
constexpr const char* kZeroFaceValue = "Cannot price an instrument whose face value is zero";
constexpr const char* kMaturedPrefix = "Cannot price an instrument that matured on ";
}  // namespace

EvaluationContext on_curve_date(const YieldCurve& curve, const EvaluationContext& ctx) {
    EvaluationContext curve_ctx = ctx;
    curve_ctx.market_date = curve.get_curve_date();
    return curve_ctx;
}

CurveFlows curve_flows(YieldCurve& curve, const EvaluationContext& ctx,
                       const LinearInstruments::DebtInstrument* instrument) {
    if (instrument == nullptr) {
        throw std::runtime_error(LinearInstruments::messages::kUnsupportedInstrument);
    }
    const EvaluationContext curve_ctx = on_curve_date(curve, ctx);
    CurveFlows priced;
    priced.settlement = instrument->get_settlement_date(curve_ctx);
    const std::vector<CashFlow> flows = instrument->flows(curve_ctx);
    if (instrument->face_value == 0.0) {
        throw std::runtime_error(kZeroFaceValue);
    }
    // The settlement date first, then each payment date: one query, so one fit check.
    std::vector<date::sys_days> dates{date::sys_days{priced.settlement}};
    bool pays_after_settlement = false;
    for (const CashFlow& flow : flows) {
        dates.emplace_back(flow.payment_date);
        pays_after_settlement = pays_after_settlement || flow.payment_date >= priced.settlement;
    }
    if (!pays_after_settlement) {
        std::ostringstream maturity;
        maturity << instrument->get_maturity_date();  // ISO 8601, YYYY-MM-DD
        throw std::runtime_error(kMaturedPrefix + maturity.str());
    }
    std::vector<double> discount_factors = curve.get_dfs(ctx, dates);
    // Every date here is on or after the curve date: the curve has answered for them all.
    const Calendar::YearsFrom years(date::sys_days{curve.get_curve_date()}, curve.get_day_count());
    priced.settlement_time = years(date::sys_days{priced.settlement});
    priced.settlement_df = discount_factors.front();
    priced.times.reserve(flows.size());
    priced.amounts.reserve(flows.size());
    for (const CashFlow& flow : flows) {
        priced.times.push_back(years(date::sys_days{flow.payment_date}));
        priced.amounts.push_back(flow.amount / instrument->face_value);
    }
    discount_factors.erase(discount_factors.begin());
    priced.discount_factors = std::move(discount_factors);
    return priced;
}

double CurveFlows::dirty_price() const {
    // The same arithmetic, in the same order, as a fit's model prices on this clock: amounts per
    // unit of face, summed in row order, then carried to the settlement date.
    double value = 0.0;
    for (std::size_t k = 0; k < amounts.size(); ++k) {
        value += discount_factors[k] * amounts[k];
    }
    return value / settlement_df;
}

double model_dirty_price(YieldCurve& curve, const EvaluationContext& ctx,
                         const LinearInstruments::DebtInstrument* instrument) {
    return curve_flows(curve, ctx, instrument).dirty_price();
}

std::vector<double> model_dirty_prices(
    YieldCurve& curve, const EvaluationContext& ctx,
    const std::vector<const LinearInstruments::DebtInstrument*>& instruments) {
    std::vector<double> prices;
    prices.reserve(instruments.size());
    for (const LinearInstruments::DebtInstrument* instrument : instruments) {
        prices.push_back(model_dirty_price(curve, ctx, instrument));
    }
    return prices;
}

}  // namespace YieldCurves
