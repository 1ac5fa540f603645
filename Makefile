# The front door. Each target first installs the Debian packages that it misses.

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 300
SOURCES = $(shell find src sim tests fuzz bench examples -name '*.cpp' -o -name '*.h')

.PHONY: all demo test fuzz bench format check-format tidy clean
.NOTPARALLEL:

# build/k4rkvt, optimised
all:
	@scripts/setup.sh build
	@cmake --preset release --log-level=WARNING >/dev/null
	@cmake --build build --target k4rkvt

# Updates a simulated board
demo: all
	@cmake --build build --target make_demo_board
	@examples/demo/run.sh build

# Every test, under AddressSanitizer and UBSan; those of the DOS layer under qemu-i386
test: all
	@scripts/setup.sh test
	@cmake --preset dos32 --log-level=WARNING >/dev/null
	@cmake --build build/dos32
	@cmake --preset test --log-level=WARNING -DK4R_DOS32_DIR=$(CURDIR)/build/dos32 >/dev/null
	@cmake --build build/test
	ctest --test-dir build/test --output-on-failure --no-tests=error --progress -j $(JOBS)

# Every fuzzer, for FUZZ_SECONDS each. FUZZ_SEED fixes their random choices.
fuzz:
	@scripts/setup.sh build fuzz
	@cmake --preset fuzz --log-level=WARNING >/dev/null
	@cmake --build build/fuzz --target fuzz/all
	@scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS) $(JOBS) $(FUZZ_SEED)

# Speed and memory of updates
bench: all
	@cmake --build build --target bench
	@build/bench/bench build/k4rkvt

format:
	@scripts/setup.sh lint
	@clang-format -i $(SOURCES)

check-format:
	@scripts/setup.sh lint
	@clang-format --dry-run --Werror $(SOURCES)

tidy:
	@scripts/setup.sh build test lint
	@cmake --preset test --log-level=WARNING >/dev/null
	@cmake --preset dos32 --log-level=WARNING >/dev/null
	@{ run-clang-tidy -quiet -j $(JOBS) -p build/test '^$(CURDIR)/(src|sim)/' && \
		run-clang-tidy -quiet -j $(JOBS) -p build/dos32 '^$(CURDIR)/src/machine/dos/'; \
		} >build/tidy.log 2>&1 || \
		{ grep -A3 -E 'error:|warning:' build/tidy.log; exit 1; }

clean:
	rm -rf build
