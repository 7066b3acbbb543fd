# The two commands of the README, plus benchmarks, the demo and the package.
#   make run    install what is missing, build the window, start the receiver
#   make test   install what is missing, build, run every test
#   make bench  benchmarks (not part of the tests)
#   make demo   the receiver on a synthetic I/Q recording
#   make listen-samples  before/after WAV pairs of the audio processes (run/listen/)
#   make deb    the Debian package, checked with lintian (in build-deb/)
#   make soak   10 minutes of real-time playback beside two CPU hogs, gaps counted
#   make sanitize  every test on an AddressSanitizer + UBSan build
#   make fuzz   each libFuzzer target for FUZZ_SECONDS (clang)

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
SHELL := /bin/bash

.PHONY: soak run test bench demo listen-samples deb deps configure display sanitize sanitize-build fuzz fuzz-build

deps:
	@scripts/install-deps

display:
	@scripts/check-display $(MAKECMDGOALS)

# CMake's own output shows what it found; Ninja shows [done/total] as it builds.
configure: deps
	@echo "== configuring $(BUILD_DIR)"
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

# Only the targets the command needs.
define build_targets
	@echo "== building $(1)"
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target $(1)
endef

# One line per test; a failing test's output in full. Tests run side by
# side; those that share the sound server or an X display take turns. The
# last lines are the verdict: skipped tests summed up by their reason, then
# CTest's count of those that passed.
test: configure
	$(call build_targets,all)
	@echo "== testing"
	@cd $(BUILD_DIR) && set -o pipefail && ctest --output-on-failure -j $(JOBS) | $(CURDIR)/scripts/test-verdict

# The long real-time run (SOAK_SECONDS, 600): not part of make test.
SOAK_SECONDS ?= 600
soak: configure
	$(call build_targets,audio_listening_tests)
	@scripts/soak $(BUILD_DIR) $(SOAK_SECONDS)

run: display configure
	$(call build_targets,zerbin)
	@scripts/run-zerbin $(BUILD_DIR)

# GNU Radio and hyperfine, for timing zerbin-demod beside GNU Radio, only
# here: they are large, and neither the tests nor CI need them.
bench: configure
	@scripts/install-bench-deps
	$(call build_targets,all)
	@scripts/run-benchmarks $(BUILD_DIR)

demo: display configure
	$(call build_targets,zerbin zerbin-iqgen)
	@scripts/run-demo $(BUILD_DIR)

listen-samples: configure
	$(call build_targets,zerbin-demod)
	@scripts/listen-samples $(BUILD_DIR)

deb: deps
	@scripts/make-deb

# The sanitizer build: its own folder, no benchmarks. The first finding
# stops the program with an error; LeakSanitizer skips only the leaks of
# system libraries listed in the suppressions file. The options also reach
# the programs the build itself runs. Each test program runs all its tests
# in one process, the programs side by side; the steady tone of the
# low-latency test plays 10 s instead of a minute (a memory fault shows
# in the first seconds as well as in the sixtieth).
SANITIZE_DIR ?= build-sanitize
SANITIZER_ENV = \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan-suppressions.txt:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

sanitize-build: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DZERBIN_BENCHMARKS=OFF >/dev/null
	@$(SANITIZER_ENV) cmake --build $(SANITIZE_DIR) -j $(JOBS)

sanitize: sanitize-build
	@cd $(SANITIZE_DIR) && set -o pipefail && $(SANITIZER_ENV) ZERBIN_GAP_TEST_SECONDS=10 \
	  ctest --output-on-failure -j $(JOBS) | $(CURDIR)/scripts/test-verdict

# The libFuzzer targets of fuzz/, built with clang in their own folder and
# run one after the other for FUZZ_SECONDS each (FUZZ_TARGETS: a few only).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
FUZZ_CXX ?= clang++-14

fuzz-build: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DZERBIN_FUZZ=ON -DZERBIN_BENCHMARKS=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target zerbin_fuzzers

fuzz: fuzz-build
	@scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)
