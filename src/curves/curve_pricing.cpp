#include "curves/curve_pricing.hpp"

#include <sstream>
#include <stdexcept>
#include <string>

#include "instruments/messages.hpp"

namespace YieldCurves {

namespace {
constexpr const char* kZeroFaceValue = "Cannot price an instrument whose face value is zero";
constexpr const char* kMaturedPrefix = "Cannot price an instrument that matured on ";
}  // namespace

double model_dirty_price(YieldCurve& curve, const EvaluationContext& ctx,
                         const LinearInstruments::DebtInstrument* instrument) {
    if (instrument == nullptr) {
        throw std::runtime_error(LinearInstruments::messages::kUnsupportedInstrument);
    }
    EvaluationContext curve_ctx = ctx;
    curve_ctx.market_date = curve.get_curve_date();
    const date::year_month_day settlement = instrument->get_settlement_date(curve_ctx);
    const std::vector<CashFlow> flows = instrument->flows(curve_ctx);
    if (instrument->face_value == 0.0) {
        throw std::runtime_error(kZeroFaceValue);
    }
    // The settlement date first, then each payment date: one query, so one fit check.
    std::vector<date::sys_days> dates{date::sys_days{settlement}};
    bool pays_after_settlement = false;
    for (const CashFlow& flow : flows) {
        dates.emplace_back(flow.payment_date);
        pays_after_settlement = pays_after_settlement || flow.payment_date >= settlement;
    }
    if (!pays_after_settlement) {
        std::ostringstream maturity;
        maturity << instrument->get_maturity_date();  // ISO 8601, YYYY-MM-DD
        throw std::runtime_error(kMaturedPrefix + maturity.str());
    }
    const std::vector<double> discount_factors = curve.get_dfs(ctx, dates);
    // The same arithmetic, in the same order, as a fit's model prices on this clock: amounts per
    // unit of face, summed in row order, then carried to the settlement date.
    double value = 0.0;
    for (std::size_t k = 0; k < flows.size(); ++k) {
        value += discount_factors[k + 1] * (flows[k].amount / instrument->face_value);
    }
    return value / discount_factors.front();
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
