"""The Treasury screen example runs and shows what it says it shows."""

import pathlib
import runpy

import pytest

EXAMPLE = pathlib.Path(__file__).resolve().parents[3] / "examples" / "treasuries.py"
# The screen's fixed columns.
COLUMNS = {"security": (0, 16), "price": (16, 27), "decimal": (27, 38), "accrued": (38, 48),
           "days": (48, 54), "yield": (54, 63), "current": (63, 72), "coupon": (72, 85),
           "paid": (85, 98)}


@pytest.mark.usefixtures("holidays_package")  # the screen's calendar is a market calendar
def test_treasury_screen(capsys):
    runpy.run_path(str(EXAMPLE), run_name="__main__")
    lines = capsys.readouterr().out.splitlines()
    assert lines[0].startswith("US Treasuries  trade Tue 15 Dec 2026  settle Wed 16 Dec 2026")
    assert lines[-1] == ("T 4 1/2 05/15/37: long first coupon, dated 02 Nov 2026, first coupon "
                         "15 May 2027")
    rows = {}
    for line in lines[3:-1]:
        fields = {name: line[start:end].strip() for name, (start, end) in COLUMNS.items()}
        rows[fields["security"]] = fields
    assert len(rows) == len(lines) - 4 == 10
    # The month-end 2-year note: coupon on 31 May, paid after Memorial Day; 16 days accrued
    # of a 182-day period at 4 1/4 %.
    two_year = rows["T 4 1/4 11/30/28"]
    assert (two_year["coupon"], two_year["paid"]) == ("31 May 2027", "01 Jun 2027")
    assert (two_year["price"], two_year["decimal"]) == ("100-02+", "100.07812")
    assert (two_year["days"], two_year["accrued"]) == ("16", f"{4.25 / 2 * 16 / 182:.5f}")
    # The long first coupon: 13 of the 184 days to 15 November, then 31 of the 181 after.
    long_first = rows["T 4 1/2 05/15/37"]
    assert (long_first["days"], long_first["coupon"]) == ("44", "15 May 2027")
    assert long_first["accrued"] == f"{4.5 / 2 * (13 / 184 + 31 / 181):.5f}"
    # The 1 1/2 % note far below par: current yield 1.5 / 91.1875.
    assert rows["T 1 1/2 02/15/30"]["current"] == f"{1.5 / 91.1875:.3%}"
