# Front door: make run, make test, make build, make bench.
PACKAGES := g++ cmake make libexpat1-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev clang-format
JOBS ?= $(shell nproc)
# What make run passes to quenlar run: by default the six pattern tests over 1 GiB of the free
# memory (the tested range starts at 0).
ARGS ?= endAddress=1G

.PHONY: all setup build test run bench clean

all: build

# Installs the Debian packages that are missing, through sudo when not root.
setup:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  if [ "$$(id -u)" = 0 ]; then sudo=; else sudo=sudo; fi; \
	  $$sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -qq $$missing; \
	fi

build: setup
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

test: build
	ctest --preset release

run: build
	build/bin/quenlar run $(ARGS)

bench: setup
	cmake --preset release -DQUENLAR_BENCH=ON >/dev/null
	cmake --build --preset release -j $(JOBS)
	build/bin/quenlar-bench

clean:
	rm -rf build build-debug build-asan build-tsan
