# The two commands of the README, plus benchmarks, the demo and the package.
#   make run    install what is missing, build the window, start the receiver
#   make test   install what is missing, build, run every test
#   make bench  benchmarks (not part of the tests)
#   make demo   the receiver on a synthetic I/Q recording
#   make deb    the Debian package, checked with lintian (in build-deb/)

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
SHELL := /bin/bash

.PHONY: run test bench demo deb deps configure display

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

# One line per test; a failing test's output in full.
test: configure
	$(call build_targets,all)
	@echo "== testing"
	@cd $(BUILD_DIR) && set -o pipefail && ctest --output-on-failure | grep --line-buffered -v '^ *Start *[0-9]*: '

run: display configure
	$(call build_targets,zerbin)
	@scripts/run-zerbin $(BUILD_DIR)

bench: configure
	$(call build_targets,all)
	@scripts/run-benchmarks $(BUILD_DIR)

demo: display configure
	$(call build_targets,zerbin zerbin-iqgen)
	@scripts/run-demo $(BUILD_DIR)

deb: deps
	@scripts/make-deb
