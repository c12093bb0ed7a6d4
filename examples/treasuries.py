"""Value a small book of US Treasury notes and bonds as a trader's screen shows them.

Each line is a Treasury quoted by its clean price in 32nds (99-28+ is 99 + 28.5/32 per 100
face), settling T+1 on the US government-bond market calendar (SIFMA's closes, from the
optional holidays package). The notes accrue ACT/ACT (ICMA): every regular coupon is exactly
half the annual rate, and the notes that mature on a month end keep their coupons on month
ends (31 May and 30 November, 28 or 29 February and 31 August). One note was issued off its
coupon cycle and pays a long first coupon. The screen shows, per line:

* the security (coupon, maturity) and its price in 32nds and as a decimal;
* the accrued interest per 100 face and the days accrued;
* the street yield (semiannual, from the clean price) and the current yield (coupon over clean
  price);
* the next coupon date, and the day it is paid (a coupon date on a weekend or holiday is paid
  the next business day; the street yield discounts from the coupon date itself).

Run from the repository root with the built module on the path:

    PYTHONPATH=build/dev .venv/bin/python examples/treasuries.py
"""

from __future__ import annotations

import datetime as dt
from dataclasses import dataclass
from fractions import Fraction

from tarnbeck import core, rates
from tarnbeck import date as tdate

MARKET_DATE = dt.date(2026, 12, 15)
CALENDAR = "US"
FACE = 100.0


@dataclass(frozen=True)
class Treasury:
    coupon: Fraction        # per cent a year, in the eighths Treasuries are issued in
    dated: dt.date          # start of the first coupon period (the original issue)
    maturity: dt.date
    price_32nds: str        # the clean price as quoted: "99-28+" or "100-03 1/4"
    first_coupon: dt.date | None = None  # the end of an irregular first coupon period


BOOK = [
    # 2-, 5- and 7-year notes auctioned at the end of November mature on month ends.
    Treasury(Fraction(17, 4), dt.date(2026, 11, 30), dt.date(2028, 11, 30), "100-02+"),
    Treasury(Fraction(33, 8), dt.date(2026, 12, 15), dt.date(2029, 12, 15), "99-30 3/4"),
    Treasury(Fraction(4), dt.date(2026, 11, 30), dt.date(2031, 11, 30), "99-17"),
    Treasury(Fraction(33, 8), dt.date(2026, 11, 30), dt.date(2033, 11, 30), "99-23+"),
    Treasury(Fraction(35, 8), dt.date(2026, 11, 15), dt.date(2036, 11, 15), "100-09"),
    Treasury(Fraction(37, 8), dt.date(2026, 11, 15), dt.date(2046, 11, 15), "99-05"),
    Treasury(Fraction(19, 4), dt.date(2026, 11, 15), dt.date(2056, 11, 15), "100-26+"),
    # Older issues: a February month-end note (coupons 31 August and 28/29 February) and a
    # low-coupon note from 2020, far below par.
    Treasury(Fraction(4), dt.date(2025, 2, 28), dt.date(2030, 2, 28), "99-24 1/4"),
    Treasury(Fraction(3, 2), dt.date(2020, 2, 15), dt.date(2030, 2, 15), "91-06"),
    # Issued on 2 November, off its 15 May / 15 November cycle: a long first coupon, paid on
    # 15 May 2027 for the 13 days before 15 November as well as the whole period after it.
    Treasury(Fraction(9, 2), dt.date(2026, 11, 2), dt.date(2037, 5, 15), "100-14",
             first_coupon=dt.date(2027, 5, 15)),
]


def parse_32nds(text):
    """"99-28+" -> 99 + 28.5/32; "99-30 3/4" -> 99 + 30.75/32, per 100 face."""
    handle, ticks = text.split("-", 1)
    whole, _, fraction = ticks.partition(" ")
    if whole.endswith("+"):
        whole, fraction = whole[:-1], "1/2"
    thirty_seconds = Fraction(int(whole)) + (Fraction(fraction) if fraction else 0)
    return Fraction(int(handle)) + thirty_seconds / 32


def coupon_text(coupon):
    """4.125 -> "4 1/8", as Treasury descriptions write coupons."""
    whole = int(coupon)
    part = coupon - whole
    return f"{whole} {part}" if part else f"{whole}"


def bond(treasury, yield_calc_type):
    """The note from the US Treasury preset: ACT/ACT (ICMA), semiannual, T+1, the month-end
    rule for month-end notes."""
    clean = float(parse_32nds(treasury.price_32nds)) / 100
    return rates.us_treasury(
        issue_date=treasury.dated, maturity_date=treasury.maturity,
        coupon_rate=float(treasury.coupon) / 100, quote=clean, face_value=FACE,
        first_coupon_date=treasury.first_coupon, yield_calc_type=yield_calc_type,
        calendar=CALENDAR,
    )


def context(market_date, us_calendar):
    ctx = core.EvaluationContext(market_date, core.CalibrationConfig(100, 1e-9))
    ctx.set_calendars({CALENDAR: us_calendar})
    return ctx


def days_accrued(treasury, settlement, us_calendar):
    """Days from the coupon date before settlement (or the dated date) to settlement."""
    # Before its dated date a bond's schedule is its whole coupon schedule.
    whole = bond(treasury, rates.YieldCalcType.STREET).schedule(
        context(treasury.dated - dt.timedelta(days=30), us_calendar))
    start = max(start for start, _, _, _, _ in whole if start <= settlement)
    return (settlement - start).days


def main():
    us_calendar = tdate.market_calendar("US", 2020, 2060)
    ctx = context(MARKET_DATE, us_calendar)
    settlement = bond(BOOK[0], rates.YieldCalcType.STREET).settlement_date(ctx)

    header = (f"{'Security':<16}{'Price':>11}{'Decimal':>11}{'Accrued':>10}{'Days':>6}"
              f"{'Yield':>9}{'Cur yld':>9}{'Next cpn':>13}{'Paid':>13}")
    print(f"US Treasuries  trade {MARKET_DATE:%a %d %b %Y}  settle {settlement:%a %d %b %Y}  "
          "ACT/ACT (ICMA), per 100 face")
    print(header)
    print("-" * len(header))
    for treasury in BOOK:
        street = bond(treasury, rates.YieldCalcType.STREET)
        current = bond(treasury, rates.YieldCalcType.CURRENT_YIELD)
        _, next_coupon, _, _, paid = street.schedule(ctx)[0]
        name = f"T {coupon_text(treasury.coupon)} {treasury.maturity:%m/%d/%y}"
        print(f"{name:<16}{treasury.price_32nds:>11}{street.clean_price(ctx) * FACE:>11.5f}"
              f"{street.accrued_interest(ctx) * FACE:>10.5f}"
              f"{days_accrued(treasury, settlement, us_calendar):>6}"
              f"{street.yield_(ctx):>9.3%}{current.yield_(ctx):>9.3%}"
              f"{next_coupon.strftime('%d %b %Y'):>13}{paid.strftime('%d %b %Y'):>13}")
    for treasury in BOOK:
        if treasury.first_coupon:
            print(f"T {coupon_text(treasury.coupon)} {treasury.maturity:%m/%d/%y}: long first "
                  f"coupon, dated {treasury.dated:%d %b %Y}, first coupon "
                  f"{treasury.first_coupon:%d %b %Y}")


if __name__ == "__main__":
    main()
