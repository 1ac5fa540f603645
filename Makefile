# The front door. Each target first installs the Debian packages that it misses.

JOBS ?= $(shell nproc)
SOURCES = $(shell find src sim tests fuzz bench examples -name '*.cpp' -o -name '*.h')

.PHONY: all demo test format check-format tidy clean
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

# Every test, under AddressSanitizer and UBSan
test: all
	@scripts/setup.sh test
	@cmake --preset test --log-level=WARNING >/dev/null
	@cmake --build build/test
	ctest --test-dir build/test --output-on-failure --no-tests=error --progress -j $(JOBS)

format:
	@scripts/setup.sh lint
	@clang-format -i $(SOURCES)

check-format:
	@scripts/setup.sh lint
	@clang-format --dry-run --Werror $(SOURCES)

tidy:
	@scripts/setup.sh build test lint
	@cmake --preset test --log-level=WARNING >/dev/null
	@run-clang-tidy -quiet -j $(JOBS) -p build/test '^$(CURDIR)/(src|sim)/' >build/tidy.log 2>&1 || \
		{ grep -A3 -E 'error:|warning:' build/tidy.log; exit 1; }

clean:
	rm -rf build
