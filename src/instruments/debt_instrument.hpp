#pragma once
// The common record of every quoted debt instrument: terms, quote, face value and the
// settlement date of a valuation, cached for one market date.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <date/date.h>

#include "core/evaluation_context.hpp"
#include "dates/day_count.hpp"
#include "dates/holiday_calendar.hpp"
#include "dates/tenor.hpp"
#include "instruments/quote_type.hpp"

// One accrual period. Start and end are unadjusted; the payment date is the end adjusted.
struct SchedulePeriod {
    date::year_month_day accrual_start;
    date::year_month_day accrual_end;
    std::int32_t day_count;  // calendar days from start to end
    double year_fraction;    // under the instrument's day-count method
    date::year_month_day payment_date;
};

// One payment: `time` is in years from the valuation start, `amount` in currency units
// (already multiplied by the face value).
struct CashFlow {
    date::year_month_day payment_date;
    double time;
    double amount;
};

namespace LinearInstruments {

class DebtInstrument {
public:
    DebtInstrument(std::string issuer, std::string currency, date::year_month_day issue_date,
                   date::year_month_day maturity_date, Calendar::BusinessDayConvention bdc,
                   Calendar::DayCountMethod dcm, std::string calendar, double quote,
                   QuoteType quote_type, double face_value, Tenor settlement_lag);
    virtual ~DebtInstrument() = default;

    virtual std::vector<SchedulePeriod> schedule(const EvaluationContext& ctx) = 0;
    virtual std::vector<CashFlow> flows(const EvaluationContext& ctx) = 0;

    const std::string& get_issuer() const { return issuer; }
    const std::string& get_currency() const { return currency; }
    const date::year_month_day& get_issue_date() const { return issue_date; }
    const date::year_month_day& get_maturity_date() const { return maturity_date; }
    const Calendar::BusinessDayConvention& get_bdc() const { return bdc; }
    const Calendar::DayCountMethod& get_dcm() const { return dcm; }
    const std::string& get_calendar() const { return calendar; }
    const double& get_quote() const { return quote; }
    const QuoteType& get_quote_type() const { return quote_type; }
    const Tenor& get_settlement_lag() const { return settlement_lag; }
    double get_face_value() const { return face_value; }

    // Market date plus the settlement lag, adjusted on the instrument's calendar; cached for
    // the last market date asked, whatever the context's calendars.
    date::year_month_day get_settlement_date(const EvaluationContext& ctx);
    void set_quote(double new_quote, QuoteType new_quote_type);

    std::string issuer;
    std::string currency;
    date::year_month_day issue_date;
    date::year_month_day maturity_date;
    Calendar::BusinessDayConvention bdc;
    Calendar::DayCountMethod dcm;
    std::string calendar;
    Tenor settlement_lag;
    double quote;
    QuoteType quote_type;
    double face_value;
    std::optional<std::pair<date::year_month_day, date::year_month_day>> settlement_cache;
};

}  // namespace LinearInstruments
