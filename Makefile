# Wraps the CMake build: every target installs the Debian packages it needs, configures and builds.
# The CMake commands work on their own too (see README.md).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all demo test test-sanitize bench lint clean

all: $(BUILD)/.built

$(BUILD)/.built: FORCE
	@tools/install-deps.sh build test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)
	@touch $@

# Solves the test model in both variants and writes output/WSN_00_000.LP.
demo: $(BUILD)/.built
	$(BUILD)/app/orvanta-solve

test: $(BUILD)/.built
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-sanitize \
	  CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_SANITIZE=address,undefined"

bench:
	@tools/install-deps.sh build test bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_BENCH=ON
	cmake --build build-bench -j$(JOBS)
	@echo "Benchmarks are in build-bench/bench/"

# clang-tidy and cppcheck on the library's sources.
lint:
	tools/lint.sh

clean:
	rm -rf build build-sanitize build-bench build-lint

FORCE:

# The suite cross-built for 64-bit Windows with mingw-w64 and run under wine (tools/test-windows.sh);
# the static engine for Windows is built once into /var/cache/orvanta/mingw-coin.
.PHONY: test-windows clean-windows
test-windows:
	tools/test-windows.sh

clean: clean-windows
clean-windows:
	rm -rf build-windows

# The suite under valgrind memcheck (tools/valgrind.sh) and concurrent solves under ThreadSanitizer
# (tools/tsan.sh), each in a build directory of its own.
.PHONY: test-valgrind test-tsan clean-reliability
test-valgrind:
	tools/valgrind.sh

test-tsan:
	tools/tsan.sh

clean: clean-reliability
clean-reliability:
	rm -rf build-valgrind build-tsan
