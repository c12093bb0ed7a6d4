#include "instruments/bill.hpp"

#include <stdexcept>
#include <string>

#include "instruments/messages.hpp"

namespace LinearInstruments {

namespace {
[[noreturn]] void throw_unsupported_quote(QuoteType quote_type) {
    throw std::runtime_error(messages::kQuoteTypePrefix +
                             std::to_string(static_cast<int>(quote_type)) +
                             messages::kNotSupportedForBills);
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

double Bill::price(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) {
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
    });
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

}  // namespace LinearInstruments
