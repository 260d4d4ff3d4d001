# Front door. The real build is CMake's; these targets install what they
# need (scripts/install-deps), configure, build and run.
#
#   make          build everything into build/ (plug-ins in build/mex)
#   make test     C++ and Octave tests, then the C++ tests again with the
#                 core built at -O0 and at -O3 -march=native
#   make demo     run examples/demo.m in octave-cli (prints, writes a PNG)
#   make clean

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE    ?= cmake
OCTAVE   ?= octave-cli --no-gui --no-init-file --no-history
CONFIG   ?= -DCMAKE_BUILD_TYPE=Release -DLTISIM_WERROR=ON

.PHONY: all deps build test test-flavors demo clean

all: build

deps:
	scripts/install-deps

build: deps
	$(CMAKE) -S . -B $(BUILD) $(CONFIG)
	$(CMAKE) --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-flavors

# The same exact-value tests with the core at other optimisation levels:
# results must not change by a bit.
FLAVORS = O0:-O0 native:-O3@-march=native
test-flavors:
	@set -e; for f in $(FLAVORS); do \
	  name=$${f%%:*}; flags=$$(echo "$${f#*:}" | tr @ ' '); \
	  echo "== C++ tests with $$flags"; \
	  $(CMAKE) -S . -B $(BUILD)/flavor-$$name -DCMAKE_BUILD_TYPE= -DLTISIM_WERROR=ON \
	    -DLTISIM_OCTAVE=OFF "-DLTISIM_FLAGS=$$flags" >/dev/null; \
	  $(CMAKE) --build $(BUILD)/flavor-$$name -j $(JOBS) >/dev/null; \
	  ctest --test-dir $(BUILD)/flavor-$$name --output-on-failure -j $(JOBS); \
	done

demo: build
	$(OCTAVE) --eval "addpath('$(abspath $(BUILD))/mex'); run('examples/demo.m')"

clean:
	rm -rf $(BUILD)
