# SPDX-License-Identifier: BSD-3-Clause
# Front door. The real build is CMake's, configured through the presets of
# CMakePresets.json (`cmake --list-presets`); each target first installs the
# Debian packages it runs and no others (scripts/install-deps <target>), then
# configures, builds and runs.
#
#   make          build everything into build/ (plug-ins in build/mex); the
#                 same as `cmake --preset default && cmake --build --preset default`
#   make test     C++ and Octave tests, then the C++ tests again with the
#                 core built at -O0, at -O3 -march=native and with address
#                 and undefined-behaviour sanitizers, and under valgrind; the
#                 golden results (tests/golden) in each of those builds and on
#                 aarch64 under qemu; the Octave tests with sanitized plug-ins;
#                 last line: "N passed, N failed"
#   make test-octave-sanitize  the Octave tests inside octave-cli with the
#                 plug-ins built with address and undefined-behaviour
#                 sanitizers, on every kernel instruction set
#   make fuzz     run each fuzz target for FUZZ_SECONDS (default 60)
#   make demo     run examples/ltisim_demo.m in octave-cli (prints tables,
#                 writes its pictures into build/examples)
#   make bench    benchmarks, and the plug-ins beside Octave's lsim and SciPy
#   make portability  the golden results from gcc -O0, gcc -O3 -march=native,
#                 clang -O2, aarch64 (under qemu) and Windows x64 (under wine)
#   make test-windows  the Windows x64 plug-ins (.mexw64) built as a Windows
#                 user builds them, run under wine against a host of our own
#                 (part of make test)
#   make package  the Octave package build/ltisim-<version>.tar.gz for
#                 `pkg install`; its path is the last line printed
#   make clean

BUILD    := build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
# CMake 3.21 or later: the PATH's, or another, e.g. make CMAKE=/usr/bin/cmake;
# its own ctest beside it.
CMAKE    ?= cmake
CTEST    ?= $(patsubst %cmake,%ctest,$(CMAKE))
OCTAVE   ?= octave-cli --no-gui --no-init-file --no-history

.PHONY: all build test test-octave-sanitize fuzz demo bench clean
.PHONY: portability test-portability portability-run test-windows
.PHONY: package

all: build

# The default preset into build/ (what `make` builds).
define build_default
	$(CMAKE) --preset default >/dev/null
	$(CMAKE) --build --preset default -j $(JOBS)
endef

build:
	scripts/install-deps build
	$(build_default)

# Everything below in one run (scripts/run-tests), ending with the line
# "N passed, N failed". The test group holds what every step needs, those
# of the targets it calls included.
test:
	scripts/install-deps test
	$(build_default)
	MAKE="$(MAKE)" JOBS=$(JOBS) CMAKE="$(CMAKE)" CTEST="$(CTEST)" scripts/run-tests

# The Octave test files inside a real octave-cli, with the plug-ins built
# with AddressSanitizer and UndefinedBehaviorSanitizer (preset
# octave-sanitize, build/octave-sanitize/mex) and the runtimes preloaded into
# the uninstrumented host, once per kernel instruction set. A canary plug-in
# with deliberate errors must be caught first. Any report or failed test
# fails; logs in build/octave-sanitize/octave-sanitize-logs.
test-octave-sanitize:
	scripts/install-deps test-octave-sanitize
	$(CMAKE) --preset octave-sanitize >/dev/null
	$(CMAKE) --build --preset octave-sanitize -j $(JOBS) >/dev/null
	scripts/octave-sanitize $(BUILD)/octave-sanitize

# libFuzzer with address and undefined-behaviour sanitizers, from the
# committed corpus; new inputs go to $(BUILD)/fuzzers/corpus-<module>,
# findings to $(BUILD)/fuzzers/. Merge new coverage into fuzz/corpus with
#   $(BUILD)/fuzzers/fuzz/<module>_fuzzer -merge=1 fuzz/corpus/<module> $(BUILD)/fuzzers/corpus-<module>
FUZZ_SECONDS ?= 60
FUZZ_OPTIONS ?= -rss_limit_mb=4096 -malloc_limit_mb=3000 -timeout=30 -print_final_stats=1
fuzz:
	scripts/install-deps fuzz
	$(CMAKE) --preset fuzz >/dev/null
	$(CMAKE) --build --preset fuzz -j $(JOBS)
	@set -e; for m in lagsim odesim; do \
	  mkdir -p $(BUILD)/fuzzers/corpus-$$m; \
	  echo "== fuzzing $$m for $(FUZZ_SECONDS) s"; \
	  (cd $(BUILD)/fuzzers && fuzz/$${m}_fuzzer -max_total_time=$(FUZZ_SECONDS) $(FUZZ_OPTIONS) \
	    corpus-$$m $(abspath fuzz/corpus)/$$m 2>&1 | grep -E "^(stat::|Done|==|SUMMARY)|ERROR|fault"); \
	done

# The hot loops beside their limits (the machine's latencies and non-FMA
# peak, measured in the same run), the allocation check, the plug-ins in
# octave-cli beside the control package's lsim and SciPy's, short calls; then
# one summary (also in $(BUILD)/bench-results/summary.txt). A few minutes.
bench:
	scripts/install-deps bench
	$(CMAKE) --preset default >/dev/null
	$(CMAKE) --build --preset default -j $(JOBS) --target lagsim_mex odesim_mex emptyplugin_mex \
	  sim_bench machine check_cost alloc_check >/dev/null
	bench/run $(BUILD)

# The Octave package, from this tree alone (no earlier build): the plug-ins'
# sources as CMake lists them, their headers, the help files and inst/,
# DESCRIPTION, INDEX, NEWS, COPYING and src/Makefile (package/assemble.cmake).
# `pkg install` compiles it with mkoctfile. The last line printed is the
# tarball's path. ctest octave_package installs it into a scratch prefix and
# uses it.
package:
	scripts/install-deps package
	@$(CMAKE) -DBUILD_DIR=$(abspath $(BUILD)) -P package/assemble.cmake

# Portability: the golden-result program (tests/golden) built by other
# compilers, flag sets and architectures must print tests/golden/golden.txt
# byte for byte. One configure preset per build (CMakePresets.json), into
# build/portability-<name> with the cores and that program only; cross builds
# run it under qemu-aarch64 or wine64. One verdict line per build; the status
# fails if any differs.
PORTABILITY = gcc-O0 gcc-native clang-O2 aarch64 windows-x64
# The part that `make test` runs.
PORTABILITY_TEST = aarch64
portability:
	scripts/install-deps portability
	@$(MAKE) --no-print-directory portability-run BUILDS="$(PORTABILITY)"

test-portability:
	scripts/install-deps test-portability
	@$(MAKE) --no-print-directory portability-run BUILDS="$(PORTABILITY_TEST)"

portability-run:
	@failed=0; for name in $(BUILDS); do \
	  dir=$(BUILD)/portability-$$name; log=$$dir/portability.log; mkdir -p $$dir; \
	  if ! { $(CMAKE) --preset $$name && $(CMAKE) --build --preset $$name -j $(JOBS); } >$$log 2>&1; then \
	    failed=1; printf 'portability: %-12s BUILD FAILED (%s)\n' $$name $$log; \
	  elif $(CTEST) --preset $$name --output-on-failure >>$$log 2>&1; then \
	    printf 'portability: %-12s identical to tests/golden/golden.txt\n' $$name; \
	  else \
	    failed=1; printf 'portability: %-12s DIFFERENT from tests/golden/golden.txt (%s)\n' $$name $$log; \
	    grep -A2 '^ltisim_golden: first difference' $$log || tail -n 5 $$log; \
	  fi; \
	done; exit $$failed

# The Windows plug-ins: preset windows-plugins builds, with the MinGW
# toolchain, the MATLAB plug-ins lagsim.mexw64 and odesim.mexw64 against a
# stand-in installation whose import libraries name the Windows host of
# host/windows (libmx.dll, libmex.dll), and tests/windows/plugin_driver runs
# each under wine on every kernel instruction set: exports, imports, API,
# its golden cases to the bit with their messages and identifiers, an
# ensemble on its workers, an unload. The golden program runs there too.
# One wine at a time: the first makes the wine prefix.
test-windows:
	scripts/install-deps test-windows
	$(CMAKE) --preset windows-plugins >/dev/null
	$(CMAKE) --build --preset windows-plugins -j $(JOBS) >/dev/null
	$(CTEST) --preset windows-plugins

# The demo needs the plug-ins only; its pictures go to build/examples.
demo:
	scripts/install-deps demo
	$(CMAKE) --preset default >/dev/null
	$(CMAKE) --build --preset default -j $(JOBS) --target lagsim_mex odesim_mex __zohpair___mex
	$(OCTAVE) --eval "addpath('$(abspath $(BUILD))/mex'); run('examples/ltisim_demo.m')"

clean:
	rm -rf $(BUILD)
