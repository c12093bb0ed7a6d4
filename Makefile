# Set-up, build and test in one place. `make demo` and `make test` install whatever is
# missing on a fresh Debian machine (system packages, a virtual environment), then build.
#   make test          pytest, then the native tests one by one, then the stub check
#   make sanitize      the native and Python suites under AddressSanitizer and UBSan
#   make fuzz          random inputs through every entry under the sanitizers (FUZZ_SECONDS=600)
#   make demo          build the module alone and run the example fit
#   make bench         the benchmarks, each speed target printed beside its measurement
#   make bench-check   only the figures with a speed target, in rounds; fails on a miss beyond
#                      the noise between rounds (not run by CI: shared machines time poorly)
#   make format-check  sources against .clang-format, without changing them
#   make docs          the documentation site in build/docs/html, warnings as errors, links checked

PYTHON      ?= python3.11
VENV        := .venv
VPY         := $(VENV)/bin/python
BUILD       := build/dev
ASAN_BUILD  := build/asan
APT_PACKAGES := libeigen3-dev libhowardhinnant-date-dev libgtest-dev cmake ninja-build g++ \
                clang-format
SUDO        := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# The C++ sources the formatter owns.
FORMAT_FILES = $(shell find src tests/native bench/native -name '*.cpp' -o -name '*.hpp' | sort)

.PHONY: all deps venv configure build module test native-test python-test stubtest \
	sanitize-configure sanitize fuzz demo bench bench-build bench-check format-check install-check \
	docs clean

all: build

# System packages: installed only when one is missing.
deps:
	@missing=""; for p in $(APT_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
		echo "Installing system packages:$$missing"; \
		$(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

# An existing environment (a link to a shared one, say) is kept and brought up to date; the
# `venv` module refuses to create one over a link.
$(VENV)/.installed: requirements-dev.txt
	@command -v $(PYTHON) >/dev/null 2>&1 || { echo "$(PYTHON) is required"; exit 1; }
	@if [ ! -x $(VPY) ]; then \
		$(PYTHON) -m venv $(VENV) && $(VPY) -m pip install -q --upgrade pip; \
	fi
	$(VPY) -m pip install -q -r requirements-dev.txt
	touch $@

venv: $(VENV)/.installed

define configure
	cmake -S . -B $(1) -G Ninja -DCMAKE_BUILD_TYPE=$(2) \
		-DPython_EXECUTABLE=$(abspath $(VPY)) \
		-Dpybind11_DIR=$$($(VPY) -m pybind11 --cmakedir) $(3)
endef

# pytest in the foreground (progress, failures and its summary line), the native tests through
# CTest (one line a test, output of the failing ones), the stub check against the built module.
RUN_PYTEST   = PYTHONPATH=$(BUILD) $(VPY) -m pytest -q tests/python
RUN_NATIVE   = ctest --test-dir $(BUILD) --output-on-failure -E '^pytest$$'
RUN_STUBTEST = PYTHONPATH=$(BUILD) MYPYPATH=stubs $(VPY) -m mypy.stubtest tarnbeck \
	--allowlist stubs/stubtest-allowlist.txt

configure: deps venv
	$(call configure,$(BUILD),Release,-DTARNBECK_WERROR=ON)

build: configure
	cmake --build $(BUILD)

# The extension module alone: what the demo and a Python session need.
module: configure
	cmake --build $(BUILD) --target tarnbeck

native-test: build
	$(RUN_NATIVE)

python-test: module
	$(RUN_PYTEST)

# The shipped type stubs must match the built module.
stubtest: module
	$(RUN_STUBTEST)

test: build
	$(RUN_PYTEST)
	$(RUN_NATIVE)
	$(RUN_STUBTEST)

# Python against the sanitizer build: the sanitizer runtimes preloaded into the interpreter,
# leaks not reported (the interpreter keeps its own), the first UBSan report fatal. Python's
# own allocator is bypassed, so that every object freed is freed to AddressSanitizer, which
# then reports a read of it (pymalloc would keep the memory and hide the read).
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	PYTHONMALLOC=malloc \
	LD_PRELOAD="$$(g++ -print-file-name=libasan.so) $$(g++ -print-file-name=libubsan.so)" \
	PYTHONPATH=$(ASAN_BUILD)

sanitize-configure: deps venv
	$(call configure,$(ASAN_BUILD),Debug,-DTARNBECK_SANITIZE=ON)

# The whole native and Python suites again, under AddressSanitizer and UBSan.
sanitize: sanitize-configure
	cmake --build $(ASAN_BUILD)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -E '^pytest$$'
	$(SANITIZER_ENV) $(VPY) -m pytest -q -p no:cacheprovider tests/python

# Random inputs through every public entry for FUZZ_SECONDS, against the sanitizer build; each
# batch runs in a process of its own, so a crash is reported with its input (tests/fuzz).
FUZZ_SECONDS ?= 600
# A fixed first seed replays a run (CI uses one, so that its short run is the same every time).
FUZZ_SEED   ?=
fuzz: sanitize-configure
	cmake --build $(ASAN_BUILD) --target tarnbeck
	$(SANITIZER_ENV) $(VPY) tests/fuzz/fuzz.py --seconds $(FUZZ_SECONDS) $(if $(FUZZ_SEED),--seed $(FUZZ_SEED))

demo: module
	PYTHONPATH=$(BUILD) MPLBACKEND=Agg $(VPY) examples/fit_curve.py

# The module and what the benchmarks measure it against: the native residual benchmark and the
# no-op binding that is the floor of the date calls.
bench-build: configure
	cmake --build $(BUILD) --target tarnbeck bench_residual bench_noop

bench: bench-build
	PYTHONPATH=$(BUILD) $(VPY) bench/run_all.py

bench-check: bench-build
	PYTHONPATH=$(BUILD) $(VPY) bench/run_all.py --check

# Reports every line the formatter would change and fails if there is one; changes nothing.
format-check: deps
	clang-format --dry-run -Werror $(FORMAT_FILES)

# `pip install .` into a fresh virtual environment, as a user would, then import and check stubs.
install-check: deps venv
	rm -rf build/install-venv
	$(PYTHON) -m venv build/install-venv
	build/install-venv/bin/python -m pip install -q . mypy
	cd build && install-venv/bin/python -c "import tarnbeck, tarnbeck.date; print('installed tarnbeck', tarnbeck.__version__)"
	cd build && install-venv/bin/python -m mypy.stubtest tarnbeck --allowlist ../stubs/stubtest-allowlist.txt

# The site from docs/ against the module just built: the API reference is the module's runtime
# docstrings and the gallery runs the examples. Nitpicky, so that every cross-reference to a name
# of the module resolves; warnings are errors, all of them reported (--keep-going); a fresh
# environment each time (-E), since a build that reuses one skips the warnings of unchanged
# pages. The internal links of the built pages are checked as it ends (docs/_ext/local_links.py),
# without the network.
DOCS_BUILD := build/docs
docs: module
	PYTHONPATH=$(BUILD) MPLBACKEND=Agg $(VPY) -m sphinx -b html -E -n -W --keep-going -q \
		docs $(DOCS_BUILD)/html
	@echo "The site is in $(DOCS_BUILD)/html/index.html"

clean:
	rm -rf build
