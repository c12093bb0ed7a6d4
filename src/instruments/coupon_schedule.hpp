#pragma once
// A bond's full coupon schedule, kept for the life of the bond in a compact form: each row
// stores only its end and its payment date, in four bytes for every ordinary bond; its start is the
// previous row's end (the first row's the schedule's start), and its regular period is its own
// dates but at the two ends of the schedule, which the schedule stores once.
//
// The regular period of a row is the (possibly notional) coupon period that ACT/ACT (ICMA)
// measures it against: the row itself for a whole period, the period the maturity falls in for
// a short final row, and the notional periods ending on the first coupon date for an irregular
// first row.

#include <cstddef>
#include <cstdint>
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
    CouponSchedule(date::year_month_day start, const std::vector<Row>& rows,
                   date::year_month_day first_regular_start, bool irregular_first,
                   date::year_month_day last_regular_end);

    std::size_t size() const { return wide_ ? words_.size() / 2 : words_.size(); }

    CouponPeriod operator[](std::size_t index) const {
        const date::year_month_day accrual_start = start_of(index);
        const date::year_month_day accrual_end = end_of(index);
        const bool first = index == 0;
        const bool last = index + 1 == size();
        return CouponPeriod{accrual_start,
                            accrual_end,
                            payment_of(index),
                            first ? first_regular_start_ : accrual_start,
                            last ? last_regular_end_ : accrual_end,
                            first && irregular_first_};
    }

    date::year_month_day start_of(std::size_t index) const {
        return index == 0 ? date::year_month_day{start_} : end_of(index - 1);
    }
    date::year_month_day end_of(std::size_t index) const {
        return date::year_month_day{end_day(index)};
    }

    // The row holding `day`: the last one starting on or before it, else the first.
    std::size_t holding(date::year_month_day day) const {
        const date::sys_days on{day};
        std::size_t index = 0;
        while (index + 1 < size() && end_day(index) <= on) {
            ++index;
        }
        return index;
    }
    // The first row still running on `day` (ending after it); size() when none is.
    std::size_t first_running(date::year_month_day day) const {
        const date::sys_days on{day};
        std::size_t index = 0;
        while (index < size() && end_day(index) <= on) {
            ++index;
        }
        return index;
    }
    // Whether the last row is a short one, ending at a maturity off the roll dates.
    bool ends_with_stub() const { return end_of(size() - 1) != last_regular_end_; }

private:
    // Each row in one word when it fits: its end in days after the schedule's start (the low
    // 16 bits) and its payment date in days after its end (the high 16 bits, signed). A schedule
    // longer than 179 years, or with a payment date more than 89 years from its roll date, keeps
    // two words a row instead (wide_): its end and its payment date as day numbers.
    date::sys_days end_day(std::size_t index) const {
        if (wide_) {
            return date::sys_days{date::days{static_cast<std::int32_t>(words_[2 * index])}};
        }
        return start_ + date::days{static_cast<std::uint16_t>(words_[index] & 0xFFFFU)};
    }
    date::year_month_day payment_of(std::size_t index) const {
        if (wide_) {
            return date::year_month_day{
                date::sys_days{date::days{static_cast<std::int32_t>(words_[2 * index + 1])}}};
        }
        const auto shift =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(words_[index] >> 16));
        return date::year_month_day{end_day(index) + date::days{shift}};
    }

    std::vector<std::uint32_t> words_;
    date::sys_days start_;
    date::year_month_day first_regular_start_;
    date::year_month_day last_regular_end_;
    bool irregular_first_;
    bool wide_;
};

}  // namespace LinearInstruments
