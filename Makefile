# Set-up, build and test in one place. `make demo` and `make test` install whatever is
# missing on a fresh Debian machine (system packages, a virtual environment), then build.

PYTHON      ?= python3.11
VENV        := .venv
VPY         := $(VENV)/bin/python
BUILD       := build/dev
ASAN_BUILD  := build/asan
APT_PACKAGES := libeigen3-dev libhowardhinnant-date-dev libgtest-dev cmake ninja-build g++
SUDO        := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps venv build test native-test python-test stubtest sanitize demo bench install-check clean

all: build

# System packages: installed only when one is missing.
deps:
	@missing=""; for p in $(APT_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
		echo "Installing system packages:$$missing"; \
		$(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

$(VENV)/.installed: requirements-dev.txt
	@command -v $(PYTHON) >/dev/null 2>&1 || { echo "$(PYTHON) is required"; exit 1; }
	$(PYTHON) -m venv $(VENV)
	$(VPY) -m pip install -q --upgrade pip
	$(VPY) -m pip install -q -r requirements-dev.txt
	touch $@

venv: $(VENV)/.installed

define configure
	cmake -S . -B $(1) -G Ninja -DCMAKE_BUILD_TYPE=$(2) \
		-DPython_EXECUTABLE=$(abspath $(VPY)) \
		-Dpybind11_DIR=$$($(VPY) -m pybind11 --cmakedir) $(3)
endef

build: deps venv
	$(call configure,$(BUILD),Release,-DTARNBECK_WERROR=ON)
	cmake --build $(BUILD)

native-test: build
	ctest --test-dir $(BUILD) --output-on-failure -E pytest

python-test: build
	PYTHONPATH=$(BUILD) $(VPY) -m pytest -q tests/python

# The shipped type stubs must match the built module.
stubtest: build
	PYTHONPATH=$(BUILD) MYPYPATH=stubs $(VPY) -m mypy.stubtest tarnbeck --allowlist stubs/stubtest-allowlist.txt

test: build
	ctest --test-dir $(BUILD) --output-on-failure
	$(MAKE) --no-print-directory stubtest

# The whole native and Python suites again, under AddressSanitizer and UBSan.
sanitize: deps venv
	$(call configure,$(ASAN_BUILD),Debug,-DTARNBECK_SANITIZE=ON)
	cmake --build $(ASAN_BUILD)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -E pytest
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LD_PRELOAD="$$(g++ -print-file-name=libasan.so) $$(g++ -print-file-name=libubsan.so)" \
	PYTHONPATH=$(ASAN_BUILD) $(VPY) -m pytest -q -p no:cacheprovider tests/python

demo: build
	PYTHONPATH=$(BUILD) MPLBACKEND=Agg $(VPY) examples/fit_curve.py

bench: build
	PYTHONPATH=$(BUILD) $(VPY) bench/run_all.py

# `pip install .` into a fresh virtual environment, as a user would, then import and check stubs.
install-check: deps venv
	rm -rf build/install-venv
	$(PYTHON) -m venv build/install-venv
	build/install-venv/bin/python -m pip install -q . mypy
	cd build && install-venv/bin/python -c "import tarnbeck, tarnbeck.date; print('installed tarnbeck', tarnbeck.__version__)"
	cd build && install-venv/bin/python -m mypy.stubtest tarnbeck --allowlist ../stubs/stubtest-allowlist.txt

clean:
	rm -rf build
