# The two commands a new machine needs: `make run` and `make test`.
BUILD := build/main
TOOLCHAIN := $(CURDIR)/cmake/mingw-i686.cmake
JOBS := $(shell nproc)

.PHONY: all setup build dist run test bench fuzz

all: dist

setup:
	@tools/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) 2>&1 | grep -v -E '^(\[ *[0-9]+%\] |g?make\[)' || true
	@test -f $(BUILD)/app/tovela_chs_setup.exe

# The release folder: the installer and database.bin side by side.
dist: build
	@mkdir -p dist
	@cp $(BUILD)/app/tovela_chs_setup.exe $(BUILD)/demo/database.bin dist/
	@echo "dist/: tovela_chs_setup.exe and database.bin"

run: dist
	@tools/run_demo.sh $(BUILD) dist

test: build
	@tools/run_tests.sh $(BUILD)

bench: build
	@tools/bench.sh $(BUILD)

# Fuzzes the archive walk, built natively with clang, for FUZZ_SECONDS (default 3 minutes).
FUZZ_SECONDS := 180
fuzz: setup
	@tools/fuzz.sh $(FUZZ_SECONDS)
