#include "instruments/bond.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/noted_error.hpp"
#include "instruments/bond_schedule.hpp"
#include "instruments/messages.hpp"

namespace LinearInstruments {

namespace {
constexpr const char* kNegativeExCouponPrefix = "ex_coupon_days must not be negative, not ";
}  // namespace

Bond::Bond(std::string issuer_, std::string currency_, date::year_month_day issue_date_,
           date::year_month_day dated_date_, date::year_month_day maturity_date_,
           Calendar::BusinessDayConvention bdc_, Calendar::DayCountMethod dcm_,
           std::string calendar_, double quote_, double coupon_rate_, QuoteType quote_type_,
           double face_value_, Tenor settlement_lag_, Tenor pay_freq_,
           YieldCalcType yield_calc_type_, bool end_of_month_,
           std::optional<date::year_month_day> first_coupon_date_, std::int32_t ex_coupon_days_,
           bool ex_coupon_business_days_)
    : DebtInstrument(std::move(issuer_), std::move(currency_), issue_date_, maturity_date_, bdc_,
                     dcm_, std::move(calendar_), quote_, quote_type_, face_value_,
                     std::move(settlement_lag_)),
      dated_date(dated_date_),
      coupon_rate(coupon_rate_),
      pay_freq(std::move(pay_freq_)),
      yield_calc_type(yield_calc_type_),
      end_of_month(end_of_month_),
      first_coupon_date(first_coupon_date_),
      ex_coupon_days(ex_coupon_days_),
      ex_coupon_business_days(ex_coupon_business_days_) {
    if (ex_coupon_days < 0) {
        throw std::invalid_argument(kNegativeExCouponPrefix + std::to_string(ex_coupon_days));
    }
}

const CouponSchedule& Bond::coupon_schedule_in(View& view, const EvaluationContext& ctx) const {
    return view.coupon_schedule([&] {
        return generate_coupon_schedule(dated_date, maturity_date, pay_freq, bdc, dcm,
                                        ctx.calendar_ref(calendar), end_of_month,
                                        first_coupon_date);
    });
}

double Bond::coupon_fraction(const CouponPeriod& row, date::year_month_day from,
                             date::year_month_day to) const {
    return coupon_year_fraction(row, from, to, dcm, maturity_date, pay_freq, end_of_month);
}

std::vector<SchedulePeriod> Bond::coupon_schedule(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) {
        return coupon_periods(coupon_schedule_in(view, ctx), dcm, pay_freq, end_of_month);
    });
}

namespace {
constexpr const char* kSettlementPastMaturity = "Settlement Date is past Maturity";
constexpr const char* kNoYieldForPrice =
    "Cannot find the yield of a dirty price that is not a positive finite number";
}  // namespace

Bond::RunningRows Bond::running_at_settlement(View& view, const EvaluationContext& ctx) const {
    const CouponSchedule& full = coupon_schedule_in(view, ctx);
    const date::year_month_day settlement = settlement_date(view, ctx);
    if (maturity_date < settlement) {
        throw std::runtime_error(kSettlementPastMaturity);
    }
    // Only the first row still running can hold settlement: it is cut to start there.
    const std::size_t first = full.first_running(settlement);
    return {first, first < full.size() ? std::max(settlement, full.start_of(first)) : settlement};
}

std::vector<SchedulePeriod> Bond::cut_at_settlement(View& view,
                                                    const EvaluationContext& ctx) const {
    const RunningRows running = running_at_settlement(view, ctx);
    return coupon_periods(coupon_schedule_in(view, ctx), running.first, running.first_start, dcm,
                          pay_freq, end_of_month);
}

std::vector<SchedulePeriod> Bond::schedule(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) { return cut_at_settlement(view, ctx); });
}

const std::vector<CashFlow>& Bond::flows_in(View& view, const EvaluationContext& ctx) const {
    return view.flows([&] { return flows_at_settlement(view, ctx); });
}

std::vector<CashFlow> Bond::flows_at_settlement(View& view, const EvaluationContext& ctx) const {
    const std::vector<SchedulePeriod> rows = cut_at_settlement(view, ctx);
    const date::year_month_day settlement = settlement_date(view, ctx);
    std::vector<CashFlow> result;
    result.reserve(rows.size());
    const std::vector<double> amounts = unit_amounts(rows, view, ctx);
    // Ex-coupon, the next coupon is the holder of record's: its row pays nothing (the negative
    // accrued interest cancels its coupon exactly) and leaves the flows, unless it also pays
    // the redemption.
    const std::size_t first = (rows.size() > 1 && ex_coupon_in(view, ctx)) ? 1 : 0;
    for (std::size_t i = first; i < rows.size(); ++i) {
        const double time =
            Calendar::year_frac(settlement, rows[i].payment_date, dcm, maturity_date);
        result.push_back(CashFlow{rows[i].payment_date, time, amounts[i] * face_value});
    }
    return result;
}

std::vector<double> Bond::unit_amounts(const std::vector<SchedulePeriod>& rows, View& view,
                                       const EvaluationContext& ctx) const {
    std::vector<double> amounts;
    amounts.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        double amount = coupon_rate * rows[i].year_fraction;
        if (i == 0) {
            // A first period shortened to start at settlement still pays its whole coupon, and
            // nothing once ex-coupon, when the accrued interest is minus the part still to run.
            amount += accrued_in(view, ctx);
        }
        if (i + 1 == rows.size()) {
            amount += 1.0;  // redemption at par
        }
        amounts.push_back(amount);
    }
    return amounts;
}

std::vector<CashFlow> Bond::flows(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) { return flows_in(view, ctx); });
}

double Bond::market_price(const EvaluationContext& ctx) const { return dirty_price(ctx); }

double Bond::yield_at_price(double dirty_price, const EvaluationContext& ctx) const {
    // No yield of any measure prices a bond at nothing or below.
    if (!(dirty_price > 0.0) || !std::isfinite(dirty_price)) {
        throw std::runtime_error(kNoYieldForPrice);
    }
    return solve_yield(*this, dirty_price, ctx);
}

double Bond::market_yield(const EvaluationContext& ctx) const { return yield(ctx); }

double Bond::accrued_interests(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) { return accrued_in(view, ctx); });
}

double Bond::accrued_in(View& view, const EvaluationContext& ctx) const {
    return view.accrued([&] { return accrued_at_settlement(view, ctx); });
}

double Bond::accrued_at_settlement(View& view, const EvaluationContext& ctx) const {
    const date::year_month_day settlement = settlement_date(view, ctx);
    const CouponSchedule& full = coupon_schedule_in(view, ctx);
    const CouponPeriod holding = full[full.holding(settlement)];
    if (ex_coupon_in(view, ctx)) {
        // The buyer is owed the interest from settlement to the coupon date, which the seller
        // receives with the coupon: accrued interest is negative.
        return -coupon_fraction(holding, settlement, holding.accrual_end) * coupon_rate;
    }
    return coupon_fraction(holding, holding.accrual_start, settlement) * coupon_rate;
}

date::year_month_day Bond::first_ex_day(const CouponPeriod& row,
                                        const EvaluationContext& ctx) const {
    // The record date is ex_coupon_days before the payment date, the payment date itself not
    // counted (a gilt's is the seventh business day before); the bond trades ex from the next
    // business day, ex_coupon_days - 1 before the payment date.
    const std::int32_t back = ex_coupon_days - 1;
    if (!ex_coupon_business_days) {
        return date::sys_days{row.payment_date} - date::days{back};
    }
    const Calendar::HolidayCalendar& calendar_of_bond = ctx.calendar_ref(calendar);
    date::sys_days day{row.payment_date};
    for (std::int32_t left = back; left > 0;) {
        day -= date::days{1};
        if (calendar_of_bond.is_business_day(date::year_month_day{day})) {
            --left;
        }
    }
    return date::year_month_day{day};
}

bool Bond::ex_coupon_in(View& view, const EvaluationContext& ctx) const {
    if (ex_coupon_days == 0) {
        return false;
    }
    const date::year_month_day settlement = settlement_date(view, ctx);
    const CouponSchedule& full = coupon_schedule_in(view, ctx);
    const CouponPeriod row = full[full.holding(settlement)];
    // Settling on the record date itself still receives the coupon (the gilt market's rule, as
    // the DMO's worked examples settle); a settlement before the dated date or on the coupon
    // date is not inside the period.
    return row.accrual_start <= settlement && settlement < row.accrual_end &&
           first_ex_day(row, ctx) <= settlement;
}

namespace {
[[noreturn]] void throw_unsupported_quote(QuoteType quote_type) {
    throw std::runtime_error(messages::kQuoteTypePrefix +
                             std::to_string(static_cast<int>(quote_type)) +
                             messages::kNotSupportedForBonds);
}
}  // namespace

double Bond::dirty_price(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) { return dirty_in(view, ctx); });
}

double Bond::dirty_in(View& view, const EvaluationContext& ctx) const {
    const auto [quote, quote_type] = view.quote();
    switch (quote_type) {
    case QuoteType::RATE:
        return pricer_in(view, ctx)(quote);
    case QuoteType::CLEAN_PRICE:
        return accrued_in(view, ctx) + quote;
    case QuoteType::DIRTY_PRICE:
        return quote;
    case QuoteType::SPREAD:
    case QuoteType::PRICE:
        break;
    }
    throw_unsupported_quote(quote_type);
}

double Bond::clean_price(const EvaluationContext& ctx) const {
    return with_view(ctx, [&](View& view) { return clean_in(view, ctx); });
}

double Bond::clean_in(View& view, const EvaluationContext& ctx) const {
    const auto [quote, quote_type] = view.quote();
    switch (quote_type) {
    case QuoteType::RATE: {
        const double dirty = pricer_in(view, ctx)(quote);
        return dirty - accrued_in(view, ctx);
    }
    case QuoteType::CLEAN_PRICE:
        return quote;
    case QuoteType::DIRTY_PRICE:
        return quote - accrued_in(view, ctx);
    case QuoteType::SPREAD:
    case QuoteType::PRICE:
        break;
    }
    throw_unsupported_quote(quote_type);
}

template <typename Work>
std::optional<double> Bond::try_valued(const EvaluationContext& ctx, Work&& work) const {
    const std::optional<std::optional<double>> done =
        try_with_view(ctx, [&](View& view) -> std::optional<double> {
            if (!view.valued()) {
                return std::nullopt;
            }
            return work(view);
        });
    return done.value_or(std::nullopt);
}

std::optional<double> Bond::try_quick_accrued_interests(const EvaluationContext& ctx) const {
    return try_valued(ctx, [&](View& view) { return accrued_in(view, ctx); });
}

std::optional<double> Bond::try_quick_dirty_price(const EvaluationContext& ctx) const {
    return try_valued(ctx, [&](View& view) { return dirty_in(view, ctx); });
}

std::optional<double> Bond::try_quick_clean_price(const EvaluationContext& ctx) const {
    return try_valued(ctx, [&](View& view) { return clean_in(view, ctx); });
}

namespace {
constexpr const char* kNanQuoteReason = "the quote is NaN";
constexpr const char* kSettlesAtMaturityReason = "settlement is on the maturity date";
constexpr const char* kNoYieldReason =
    "no yield of the bond's measure reprices the quote (Newton's method from 5 %)";
}  // namespace

double Bond::yield(const EvaluationContext& ctx) const {
    double target = 0.0;
    double quoted = 0.0;
    bool settles_at_maturity = false;
    YieldPricer price;
    // The solve itself reads nothing of the bond: others may use it meanwhile.
    const bool solve = with_view(ctx, [&](View& view) {
        const auto [quote, quote_type] = view.quote();
        if (quote_type == QuoteType::RATE) {
            target = quote;
            return false;
        }
        // SPREAD and PRICE quotes are refused here, as dirty_price refuses them.
        target = dirty_in(view, ctx);
        price = pricer_in(view, ctx);
        quoted = quote;
        settles_at_maturity = settlement_date(view, ctx) == maturity_date;
        return true;
    });
    if (!solve) {
        return target;
    }
    try {
        return solve_yield(price, target);
    } catch (const std::runtime_error& failure) {
        // The solver's fixed message, with what made this solve hopeless as its note.
        const char* reason = std::isnan(quoted)    ? kNanQuoteReason
                             : settles_at_maturity ? kSettlesAtMaturityReason
                                                   : kNoYieldReason;
        throw NotedRuntimeError(failure.what(), reason);
    }
}

namespace {
// Ordinary solves take four to six steps; one that needs more is finished by yield().
constexpr long kQuickSolveSteps = 16;
}  // namespace

std::optional<double> Bond::try_quick_yield(const EvaluationContext& ctx) const {
    const std::optional<std::optional<double>> done =
        try_with_view(ctx, [&](View& view) -> std::optional<double> {
            const auto [quote, quote_type] = view.quote();
            if (quote_type == QuoteType::RATE) {
                return quote;
            }
            if (!view.valued()) {
                return std::nullopt;
            }
            // The stored pricer is read in place, under the lock, for a bounded solve. A hopeless
            // one is left to yield(), which fails it again with its reason.
            try {
                return solve_yield_within(pricer_in(view, ctx), dirty_in(view, ctx),
                                          kQuickSolveSteps);
            } catch (const std::runtime_error&) {
                return std::nullopt;
            }
        });
    return done.value_or(std::nullopt);
}

}  // namespace LinearInstruments
