# The two commands of the README, plus benchmarks and the demo.
#   make run    install what is missing, build, start the receiver
#   make test   install what is missing, build, run every test
#   make bench  benchmarks (not part of the tests)
#   make demo   the receiver on a synthetic I/Q recording

BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test bench demo deps build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure

run: build
	@scripts/run-zerbin $(BUILD_DIR)

bench: build
	@scripts/run-benchmarks $(BUILD_DIR)

demo: build
	@scripts/run-demo $(BUILD_DIR)
