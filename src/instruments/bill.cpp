#include "instruments/bill.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "instruments/messages.hpp"

namespace LinearInstruments {

namespace {
constexpr const char* kNoDiscountTime = "Cannot find the discount rate of a bill with no time left";

[[noreturn]] void throw_unsupported_quote(QuoteType quote_type) {
    throw std::runtime_error(messages::kQuoteTypePrefix +
                             std::to_string(static_cast<int>(quote_type)) +
                             messages::kNotSupportedForBills);
}

// The discount rate that a price over `years` years is the price of.
double discount_rate_of(double price, double years) {
    if (!(years > 0.0)) {
        throw std::runtime_error(kNoDiscountTime);
    }
    return (1.0 - price) / years;
}
}  // namespace

date::year_month_day Bill::accrual_start(View& view, const EvaluationContext& ctx) const {
    const date::year_month_day settlement = settlement_date(view, ctx);
    return settlement >= issue_date ? settlement : issue_date;
}

SchedulePeriod Bill::period(View& view, const EvaluationContext& ctx) const {
    const date::year_month_day start = accrual_start(view, ctx);
    const date::year_month_day payment =
        Calendar::adjust(maturity_date, ctx.calendar_ref(calendar), bdc);
    const double year_fraction = Calendar::year_frac(start, maturity_date, dcm, maturity_date);
    const int days = (date::sys_days{maturity_date} - date::sys_days{start}).count();
    return SchedulePeriod{start, maturity_date, days, year_fraction, payment};
}

std::vector<SchedulePeriod> Bill::schedule(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) { return std::vector{period(view, ctx)}; });
}

std::vector<CashFlow> Bill::flows(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) {
        const SchedulePeriod row = period(view, ctx);
        return std::vector{
            CashFlow{row.payment_date,
                     Calendar::year_frac(row.accrual_start, row.payment_date, dcm, maturity_date),
                     face_value}};
    });
}

double Bill::market_price(const EvaluationContext& ctx) const { return price(ctx); }

double Bill::yield_at_price(double dirty_price, const EvaluationContext& ctx) const {
    const double years =
        with_view(ctx, [&](View& view) { return period(view, ctx).year_fraction; });
    return discount_rate_of(dirty_price, years);
}

double Bill::market_yield(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) {
        const auto [quote, quote_type] = view.quote();
        switch (quote_type) {
        case QuoteType::RATE:
            return quote;
        case QuoteType::PRICE:
            return discount_rate_of(quote, period(view, ctx).year_fraction);
        case QuoteType::SPREAD:
        case QuoteType::CLEAN_PRICE:
        case QuoteType::DIRTY_PRICE:
            break;
        }
        throw_unsupported_quote(quote_type);
    });
}

double Bill::price(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) { return price_in(view, ctx); });
}

double Bill::price_in(View& view, const EvaluationContext& ctx) const {
    const auto [quote, quote_type] = view.quote();
    switch (quote_type) {
    case QuoteType::RATE:
        return 1.0 - quote * period(view, ctx).year_fraction;
    case QuoteType::PRICE:
        return quote;
    case QuoteType::SPREAD:
    case QuoteType::CLEAN_PRICE:
    case QuoteType::DIRTY_PRICE:
        break;
    }
    throw_unsupported_quote(quote_type);
}

double Bill::discount_rate(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) {
        const auto [quote, quote_type] = view.quote();
        switch (quote_type) {
        case QuoteType::RATE:
            return quote;
        case QuoteType::PRICE:
            return (1.0 - quote) / (quote * period(view, ctx).year_fraction);
        case QuoteType::SPREAD:
        case QuoteType::CLEAN_PRICE:
        case QuoteType::DIRTY_PRICE:
            break;
        }
        throw_unsupported_quote(quote_type);
    });
}

namespace {
constexpr const char* kNoTimeLeft = "Bill has no time left to maturity at settlement";
constexpr const char* kPriceNotPositivePrefix = "Bill price must be positive for a yield, not ";

// 366 when a 29 February falls in the twelve months after `start`, else 365: the Treasury's
// year for a bill's bond-equivalent yield.
int treasury_year_days(date::year_month_day start) {
    date::year_month_day year_later = start + date::years{1};
    if (!year_later.ok()) {
        year_later = year_later.year() / year_later.month() / date::last;  // from a 29 February
    }
    return (date::sys_days{year_later} - date::sys_days{start}).count();
}
}  // namespace

std::pair<SchedulePeriod, double> Bill::measurable(View& view, const EvaluationContext& ctx) const {
    const SchedulePeriod row = period(view, ctx);
    const double price = price_in(view, ctx);
    if (row.day_count <= 0 || !(row.year_fraction > 0.0)) {
        throw std::runtime_error(kNoTimeLeft);
    }
    if (!(price > 0.0)) {
        throw std::runtime_error(kPriceNotPositivePrefix + std::to_string(price));
    }
    return {row, price};
}

double Bill::bank_discount_rate(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) {
        const auto [quote, quote_type] = view.quote();
        if (quote_type == QuoteType::RATE) {
            // A bank discount rate already: returned as given, as discount_rate returns it,
            // not recomputed through the price with a rounding of its own.
            return quote;
        }
        const auto [row, price] = measurable(view, ctx);
        return (1.0 - price) / row.year_fraction;
    });
}

double Bill::money_market_yield(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) {
        const auto [row, price] = measurable(view, ctx);
        return (1.0 / price - 1.0) / row.year_fraction;
    });
}

double Bill::bond_equivalent_yield(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) {
        const auto [row, price] = measurable(view, ctx);
        const double year_days = treasury_year_days(row.accrual_start);
        const double days = row.day_count;
        const double gain = 1.0 / price - 1.0;  // interest per unit of price to maturity
        if (2.0 * days <= year_days) {
            return gain * year_days / days;
        }
        // The root of (a - 1/2) i^2 + 2 a i - 2 g = 0 (a = r / y, g = gain) that the Treasury
        // writes (-2a + 2 sqrt(a^2 + (2a - 1) g)) / (2a - 1), here without its cancellation:
        // 2g / (a + sqrt(a^2 + (2a - 1) g)), which tends to the short form's g / a as 2a - 1
        // tends to 0. With a positive price g > -1, so the square is at least (a - 1)^2.
        const double a = days / year_days;
        return 2.0 * gain / (a + std::sqrt(a * a + (2.0 * a - 1.0) * gain));
    });
}

}  // namespace LinearInstruments
