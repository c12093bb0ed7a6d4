"""The documentation: every code block of the README and of the site runs, page by page, in
order, and the check of the built site's internal links finds what it should.

The blocks of one page share one namespace, as a reader pasting them one after the other into a
session would. A ```python block is executed; a ```pycon block is a doctest, its printed output
compared with what the session prints. Blocks of other languages (shell commands, program
output) are shown only, and a block must say its language, so that no Python block goes
unchecked for want of a tag."""

import doctest
import io
import shutil
import sys
from pathlib import Path

import pytest
from markdown_it import MarkdownIt
from sphinx.application import Sphinx
from sphinx.util.console import nocolor

from builders import optional

ROOT = Path(__file__).resolve().parents[3]
PAGES = [ROOT / "README.md", *sorted((ROOT / "docs").rglob("*.md"))]

EXECUTED = {"python", "pycon"}
SHOWN = {"sh", "console", "text"}
# Sphinx directives on a page are fenced too; these would show code that nothing runs.
CODE_DIRECTIVES = {"{code-block}", "{code}", "{sourcecode}"}
# What a page's blocks need beyond the module, found by the text that uses it.
NEEDS = {"market_calendar(": "holidays", "import pandas": "pandas",
         "dask": "dask.distributed", "matplotlib": "matplotlib"}
DOCTEST_FLAGS = doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE


def fences(page):
    """(language, first line number, text) of each fenced block of a Markdown page."""
    tokens = MarkdownIt("commonmark").parse(page.read_text(encoding="utf-8"))
    return [(token.info.split()[0] if token.info.strip() else "", token.map[0] + 2, token.content)
            for token in tokens if token.type == "fence"]


def page_id(page):
    return str(page.relative_to(ROOT))


RUN_PAGES = [page for page in PAGES if any(lang in EXECUTED for lang, _, _ in fences(page))]


@pytest.mark.parametrize("page", PAGES, ids=page_id)
def test_every_block_says_its_language(page):
    untagged = [f"line {line}: ```{lang}" for lang, line, _ in fences(page)
                if lang not in EXECUTED | SHOWN and (not lang.startswith("{")
                                                      or lang in CODE_DIRECTIVES)]
    assert not untagged, f"blocks that neither run nor are known to be shown only: {untagged}"


@pytest.mark.parametrize("page", RUN_PAGES, ids=page_id)
def test_page_runs(page, monkeypatch):
    blocks = [(lang, line, text) for lang, line, text in fences(page) if lang in EXECUTED]
    code = "".join(text for _, _, text in blocks)
    for marker, package in NEEDS.items():
        if marker in code:
            optional(package)
    # Paths on the pages (the example data) are from the repository root.
    monkeypatch.chdir(ROOT)
    namespace = {"__name__": "__main__"}
    runner = doctest.DocTestRunner(optionflags=DOCTEST_FLAGS)
    for lang, line, text in blocks:
        where = f"{page_id(page)}, line {line}"
        if lang == "python":
            exec(compile(text, where, "exec"), namespace)
            continue
        # Line numbers count from the block's first line; the doctest's name says where it is.
        test = doctest.DocTestParser().get_doctest(text, namespace, where, str(page), line - 1)
        test.globs = namespace  # a doctest works on a copy; the page's later blocks need its names
        report = []
        result = runner.run(test, out=report.append, clear_globs=False)
        assert result.failed == 0, "".join(report)


@pytest.fixture
def site(tmp_path):
    """A built site of two pages in two folders, linking each other and their anchors."""
    (tmp_path / "guide").mkdir()
    (tmp_path / "index.html").write_text(
        '<h1 id="top">Home</h1><a href="guide/page.html#usage">use</a><a href="#top">up</a>'
        '<img src="chart.png"><a href="https://example.org/missing">outside</a>')
    (tmp_path / "chart.png").write_bytes(b"")
    (tmp_path / "guide" / "page.html").write_text(
        '<section id="usage"><a href="../index.html">home</a><a href="../">root</a></section>')
    return tmp_path


@pytest.mark.parametrize("link, problem", [
    pytest.param('<a href="guide/pages.html">x</a>', "guide/pages.html names no file",
                 id="missing-page"),
    pytest.param('<a href="guide/page.html#use">x</a>', "guide/page.html#use names no anchor",
                 id="missing-anchor"),
    pytest.param('<a href="#bottom">x</a>', "#bottom names no anchor", id="missing-own-anchor"),
    pytest.param('<img src="charts.png">', "charts.png names no file", id="missing-image"),
])
def test_site_link_check(site, link, problem):
    sys.path.insert(0, str(ROOT / "docs" / "_ext"))
    try:
        from local_links import broken_links
    finally:
        sys.path.pop(0)
    assert broken_links(site) == []
    with (site / "index.html").open("a") as page:
        page.write(link)
    broken = broken_links(site)
    assert len(broken) == 1 and broken[0].startswith("index.html: ") and problem in broken[0]


def test_reference_builds_cleanly(tmp_path):
    """The API reference, built from the module's docstrings as `make docs` builds it (nitpicky,
    warnings as errors), has no warning: every docstring is valid markup and every name of the
    module it refers to resolves. `make docs` runs outside the test suite, so a docstring that
    would break the site is caught here."""
    source = tmp_path / "source"
    shutil.copytree(ROOT / "docs" / "api", source / "api")
    (source / "index.md").write_text("# Reference\n\n```{toctree}\napi/index\n```\n")
    warnings = io.StringIO()
    nocolor()  # plain warning texts in the failure message
    app = Sphinx(source, ROOT / "docs", tmp_path / "html", tmp_path / "doctrees", "html",
                 confoverrides={"nitpicky": True}, status=None, warning=warnings,
                 freshenv=True, warningiserror=True)
    app.build()
    assert app.statuscode == 0 and not warnings.getvalue(), warnings.getvalue()
