# The two commands of the README, `make run` and `make test`, and `make dev`, `make package`.
# These builds treat warnings as errors (HOLLENBY_WERROR); a plain CMake build does not.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test dev package sanitize bench format api clean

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

# The unit tests and the bridge fuzz driver built with AddressSanitizer and
# UndefinedBehaviorSanitizer in their own folder; the fuzz driver mutates the seed corpus for
# FUZZ_SECONDS. .ci/run calls this after `make test`.
SANITIZE_BUILD ?= build-sanitize
FUZZ_SECONDS ?= 90
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" \
	  -DHOLLENBY_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target hollenby_tests hollenby_fuzz
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ./hollenby_tests --gtest_brief=1
	$(SANITIZE_ENV) ./$(SANITIZE_BUILD)/hollenby_fuzz --seconds $(FUZZ_SECONDS) \
	  --crashes $(SANITIZE_BUILD) tests/fuzz/corpus tests/fuzz/regressions

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target hollenby_bench
	./$(BUILD)/hollenby_bench

# Rewrites the C++ and front-end sources in the project's layout (`make test` checks it).
format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
	npm --prefix frontend run --silent format

# Rewrites the front end's api modules (frontend/src/api) from the operation table; the
# frontend_api_modules test of `make test` fails until they are rewritten and committed.
api: configure
	@cmake --build $(BUILD) -j $(JOBS) --target hollenby_api_modules
	./$(BUILD)/hollenby_api_modules frontend/src/api

clean:
	rm -rf $(BUILD) build-dev $(SANITIZE_BUILD)
