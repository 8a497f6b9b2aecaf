# Wraps the CMake build and the checks in tools/. One make invocation installs the Debian packages
# that all of its goals need, once, before any of them runs (tools/install-deps.sh installs only
# what is missing); the scripts it runs then skip their own install. The CMake commands work on
# their own too (see README.md).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
SANITIZERS := address,undefined

# The package groups of tools/install-deps.sh that each goal needs.
deps.all := build test python
deps.demo := build test python
deps.test := build test python browser
deps.test-recipes := build test python browser recipes
deps.test-sanitize := build test python browser
deps.bench := build test python bench
deps.lint := build tidy
deps.test-valgrind := build test valgrind
deps.test-tsan := build test
deps.test-windows := build test windows
DEPS := $(sort $(foreach goal,$(or $(MAKECMDGOALS),all),$(deps.$(goal))))
export ORVANTA_DEPS_READY := 1

# Configures the build directory $(1) with the CMake options $(2) and builds it.
define cmake-build
	cmake -S . -B $(1) $(2)
	cmake --build $(1) -j$(JOBS)
endef

.PHONY: all deps demo test test-recipes test-sanitize bench lint test-valgrind test-tsan test-windows clean

all: deps
	$(call cmake-build,$(BUILD),-DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS))

deps:
	@$(if $(DEPS),tools/install-deps.sh $(DEPS),:)

# Solves the test model in both variants and writes output/WSN_00_000.LP.
demo: all
	$(BUILD)/app/orvanta-solve

# The recipes' tests (label "recipes") start daemons as root and need more packages: they are a
# goal of their own, test-recipes, which requires them to run rather than skip.
test: all
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) -LE recipes

test-recipes: all
	cd $(BUILD) && ORVANTA_RECIPES_REQUIRED=1 ctest --output-on-failure -L recipes

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	$(call cmake-build,build-sanitize,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_SANITIZE=$(SANITIZERS))
	cd build-sanitize && ctest --output-on-failure -j$(JOBS) -LE recipes

bench: deps
	$(call cmake-build,build-bench,-DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_BENCH=ON)
	@echo "Benchmarks are in build-bench/bench/ (how to run each, and the figures behind the code's choices: bench/DECISIONS.md)"

# clang-tidy and cppcheck on the library's and the host program's sources.
lint: deps
	tools/lint.sh

# The suite under valgrind memcheck, and concurrent solves under ThreadSanitizer.
test-valgrind: deps
	tools/valgrind.sh

test-tsan: deps
	tools/tsan.sh

# The suite cross-built for 64-bit Windows with mingw-w64 and run under wine; the static engine
# for Windows is built once into /var/cache/orvanta/mingw-coin (tools/build-coin-mingw.sh).
test-windows: deps
	tools/test-windows.sh

clean:
	rm -rf $(sort $(BUILD) build build-sanitize build-bench build-lint build-valgrind build-tsan \
	  build-windows build-fuzz)
