# The two commands of the README, `make run` and `make test`, and `make dev`, `make package`.
# These builds treat warnings as errors (HOLLENBY_WERROR); a plain CMake build does not.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test dev package bench clean

deps:
	@bash scripts/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOLLENBY_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/hollenby

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Debug build in build-dev/ (CMakePresets.json): quicker to compile, for working on the code.
dev: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

# The .deb in $(BUILD)/package/: the stripped binary, desktop entry, icon and dependencies.
package: build
	@cd $(BUILD) && cpack --config CPackConfig.cmake | grep -F 'package:'

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target hollenby_bench
	./$(BUILD)/hollenby_bench

clean:
	rm -rf $(BUILD) build-dev
