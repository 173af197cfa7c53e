# Front door: make run, make test, make build, make bench.
# The runner and both libraries need these; the tests, the benchmarks and the format check need
# the rest as well.
BUILD_PACKAGES := g++ cmake make libexpat1-dev libcli11-dev
TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev libgmock-dev libbenchmark-dev clang-format
JOBS ?= $(shell nproc)
# What make run passes to quenlar run: by default the pattern tests on offer over 1 GiB of the
# free memory (the tested range starts at 0).
ARGS ?= endAddress=1G

.PHONY: all setup setup-tests build test run bench clean

all: build

# Installs the Debian packages of $(1) that are missing, through sudo when not root. Where it
# cannot, without sudo or with a sudo that refuses, it names the command that root must run, and
# stops.
define install-missing
	@missing=$$(for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	for_root() { \
	  echo "These Debian packages are missing:" $$missing >&2; \
	  echo "$$1 As root, run:" >&2; \
	  echo "  apt-get update && apt-get install -y" $$missing >&2; \
	  exit 1; \
	}; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then as_root=; \
	  elif command -v sudo >/dev/null 2>&1; then as_root=sudo; \
	  else for_root "Without sudo they cannot be installed from here."; \
	  fi; \
	  echo "Installing missing packages:" $$missing; \
	  $$as_root apt-get update -qq && \
	    $$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing || \
	    { [ -z "$$as_root" ] || for_root "Through sudo they could not be installed."; exit 1; }; \
	fi
endef

setup:
	$(call install-missing,$(BUILD_PACKAGES))

setup-tests:
	$(call install-missing,$(TEST_PACKAGES))

# The runner and both libraries only; the options are given each time, since the build directory
# keeps whatever the last configuration chose.
build: setup
	cmake --preset release -DQUENLAR_TESTS=OFF -DQUENLAR_BENCH=OFF >/dev/null
	cmake --build --preset release -j $(JOBS)

test: setup-tests
	cmake --preset release -DQUENLAR_TESTS=ON -DQUENLAR_BENCH=OFF >/dev/null
	cmake --build --preset release -j $(JOBS)
	ctest --preset release

run: build
	build/bin/quenlar run $(ARGS)

bench: setup-tests
	cmake --preset release -DQUENLAR_TESTS=OFF -DQUENLAR_BENCH=ON >/dev/null
	cmake --build --preset release -j $(JOBS)
	build/bin/quenlar-bench

clean:
	rm -rf build build-debug build-asan build-tsan
