#pragma once
// A bond's full coupon schedule, kept for the life of the bond in a compact form: each row
// stores only its end and its payment date; its start is the previous row's end (the first
// row's the schedule's start), and its regular period is its own dates but at the two ends of
// the schedule, which the schedule stores once.
//
// The regular period of a row is the (possibly notional) coupon period that ACT/ACT (ICMA)
// measures it against: the row itself for a whole period, the period the maturity falls in for
// a short final row, and the notional periods ending on the first coupon date for an irregular
// first row.

#include <cstddef>
#include <utility>
#include <vector>

#include <date/date.h>

namespace LinearInstruments {

// One row of a coupon schedule with its regular period. Accrual dates are unadjusted; the
// payment date is the end adjusted.
struct CouponPeriod {
    date::year_month_day accrual_start;
    date::year_month_day accrual_end;
    date::year_month_day payment_date;
    date::year_month_day regular_start;
    date::year_month_day regular_end;
    // An irregular first period before a first coupon date: measured against the notional
    // regular periods that end on regular_end (regular_start is the start of the last of them),
    // so a long one spans more than one.
    bool irregular_first;
};

class CouponSchedule {
public:
    // Rows in order, each ending where the next starts. `first_regular_start` and
    // `irregular_first` describe the first row, `last_regular_end` the last (its own end
    // unless the maturity falls between roll dates).
    struct Row {
        date::year_month_day accrual_end;
        date::year_month_day payment_date;
    };
    CouponSchedule(date::year_month_day start, std::vector<Row> rows,
                   date::year_month_day first_regular_start, bool irregular_first,
                   date::year_month_day last_regular_end)
        : rows_(std::move(rows)),
          start_(start),
          first_regular_start_(first_regular_start),
          last_regular_end_(last_regular_end),
          irregular_first_(irregular_first) {}

    std::size_t size() const { return rows_.size(); }

    CouponPeriod operator[](std::size_t index) const {
        const Row& row = rows_[index];
        const date::year_month_day accrual_start = start_of(index);
        const bool first = index == 0;
        const bool last = index + 1 == rows_.size();
        return CouponPeriod{accrual_start,
                            row.accrual_end,
                            row.payment_date,
                            first ? first_regular_start_ : accrual_start,
                            last ? last_regular_end_ : row.accrual_end,
                            first && irregular_first_};
    }

    date::year_month_day start_of(std::size_t index) const {
        return index == 0 ? start_ : rows_[index - 1].accrual_end;
    }
    date::year_month_day end_of(std::size_t index) const { return rows_[index].accrual_end; }

    // The row holding `day`: the last one starting on or before it, else the first.
    std::size_t holding(date::year_month_day day) const {
        std::size_t index = 0;
        while (index + 1 < rows_.size() && rows_[index].accrual_end <= day) {
            ++index;
        }
        return index;
    }
    // The first row still running on `day` (ending after it); size() when none is.
    std::size_t first_running(date::year_month_day day) const {
        std::size_t index = 0;
        while (index < rows_.size() && rows_[index].accrual_end <= day) {
            ++index;
        }
        return index;
    }
    // Whether the last row is a short one, ending at a maturity off the roll dates.
    bool ends_with_stub() const { return rows_.back().accrual_end != last_regular_end_; }

private:
    std::vector<Row> rows_;  // never empty
    date::year_month_day start_;
    date::year_month_day first_regular_start_;
    date::year_month_day last_regular_end_;
    bool irregular_first_;
};

}  // namespace LinearInstruments
