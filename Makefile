# The two commands a new machine needs: `make run` and `make test`.
# Build settings given on the command line go to CMake and stick in build/main:
#   make TOVELA_PATCH_DIR=/path/translated TOVELA_VERSION=1.1
# Every step stops at the first failure, with the error shown and a non-zero status.
BUILD := build/main
DIST := dist
RELEASE := release
TOOLCHAIN := $(CURDIR)/cmake/mingw-i686.cmake
JOBS := $(shell nproc)

PATH_SETTINGS := TOVELA_START_BACKGROUND TOVELA_DIALOG_BANNER TOVELA_WINDOW_ICON TOVELA_LAUNCHER \
	TOVELA_PATCH_DIR TOVELA_DATABASE TOVELA_DEPS_DIR
SETTINGS := $(PATH_SETTINGS) TOVELA_FORUM_HOST TOVELA_BOARD_NAME TOVELA_RELEASE_THREAD TOVELA_VERSION
# Only those given to this make (command line or environment), so that the rest keep
# what an earlier run set. Relative paths are taken from the folder make runs in.
setting_value = $(if $(and $(filter $(1),$(PATH_SETTINGS)),$($(1))),$(abspath $($(1))),$($(1)))
CMAKE_SETTINGS := $(foreach s,$(SETTINGS),$(if $(filter command line environment,$(origin $(s))),'-D$(s)=$(call setting_value,$(s))'))

.PHONY: all setup configure build dist run test check bench fuzz release

all: dist

setup:
	@tools/setup.sh

# dist/ holds the installer of this build or nothing: the old one goes before building.
configure: setup
	@rm -f $(DIST)/tovela_chs_setup.exe $(DIST)/database.bin
	@cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) $(CMAKE_SETTINGS) >/dev/null

define refresh_dist
	@mkdir -p $(DIST)
	@cp $(BUILD)/app/tovela_chs_setup.exe $(BUILD)/database.bin $(DIST)/
	@. $(BUILD)/release_settings.sh && echo "$(DIST)/: tovela_chs_setup.exe $$version and database.bin ($$database_from)"
endef

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory
	$(refresh_dist)

dist: build

run: build
	@tools/run_demo.sh $(BUILD) $(DIST)

test: build
	@tools/run_tests.sh $(BUILD)

# The tests of portable code, built for this machine with the sanitizers (build/native)
# and run without Wine, in seconds.
check: setup
	@tools/check.sh

bench: build
	@tools/bench.sh $(BUILD)

# What the team uploads, in release/: the installer (signed when TOVELA_SIGN_CERT is
# given), database.bin, SHA256SUMS and one zip of them. It needs the installer and
# database.bin only, not the tests. See the README.
release: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tovela_chs_setup database -- --no-print-directory
	$(refresh_dist)
	@tools/make_release.sh $(BUILD) $(RELEASE)

# Fuzzes the archive walk, built natively with clang, for FUZZ_SECONDS (default 3 minutes).
FUZZ_SECONDS := 180
fuzz: setup
	@tools/fuzz.sh $(FUZZ_SECONDS)
