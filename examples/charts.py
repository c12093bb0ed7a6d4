"""What the examples' charts share: matplotlib on a file backend, the bills' and bonds' marks,
and the lower panel of yield residuals in basis points (market minus model, above 0: cheap).

Imported by the examples beside it (a script's own folder is on its path when it runs).
"""

from __future__ import annotations

from pathlib import Path

# Each kind of instrument by its marker and colour, in both panels of a chart.
KINDS = (("bill", "s", "tab:green"), ("bond", "o", "tab:orange"))


def pyplot():
    """matplotlib's pyplot, drawing to files alone (the examples run without a display)."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    return plt


def residual_bars(axes, kind: str, colour: str, years, residuals_bp) -> None:
    """One kind's yield residuals as bars at their years."""
    axes.bar(years, residuals_bp, width=0.35, color=colour, edgecolor="black", linewidth=0.5,
             label=f"{kind}s")


def finish_residual_panel(axes, xlabel: str) -> None:
    """The residual panel's zero line, labels, range to 31 years, grid and legend."""
    axes.axhline(0.0, color="black", linewidth=0.8)
    axes.set_ylabel("market - model yield (bp)\nabove 0: cheap")
    axes.set_xlabel(xlabel)
    axes.set_xlim(0.0, 31.0)
    axes.grid(True, alpha=0.3)
    axes.legend(loc="lower right", fontsize="small")


def save(fig, path: Path) -> None:
    """Lays the figure out, writes it to path (its folder made if need be) and closes it."""
    fig.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(path)
    pyplot().close(fig)
