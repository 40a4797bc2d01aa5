# The two commands a new machine needs: `make run` and `make test`.
# Build settings given on the command line go to CMake and stick in build/main:
#   make TOVELA_PATCH_DIR=/path/translated TOVELA_VERSION=1.1
# Every setting is declared once, in cmake/settings.list; make refuses any other TOVELA_
# name, and a command-line name one or two letters from a setting's.
# Every step stops at the first failure, with the error shown and a non-zero status.
# The folders reach the recipes through the environment, never spelled into a shell
# line, so that a clone or a folder may have any name (spaces, brackets, apostrophes, &).
BUILD := build/main
DIST := dist
RELEASE := release
TOOLCHAIN := cmake/mingw-i686.cmake
export BUILD DIST RELEASE TOOLCHAIN
JOBS := $(shell nproc)
SETTINGS_LIST := cmake/settings.list

# Names given to this make: on its command line, and TOVELA_ ones in its environment.
# Only these go to CMake, so that the rest keep what an earlier run set.
given_on_command_line := $(foreach v,$(.VARIABLES),$(if $(filter command line,$(origin $(v))),$(v)))
given_in_environment := $(foreach v,$(filter TOVELA_%,$(.VARIABLES)),$(if $(filter environment%,$(origin $(v))),$(v)))
given_settings := $(filter TOVELA_%,$(given_on_command_line)) $(given_in_environment)

names_refused := $(shell awk -f tools/check_setting_names.awk -v given="$(given_settings)" \
	-v near="$(filter-out TOVELA_%,$(given_on_command_line))" $(SETTINGS_LIST) >&2 || echo refused)
ifneq ($(names_refused),)
$(error no such settings (above): nothing was built. The settings are listed in $(SETTINGS_LIST) and the README)
endif

settings_for = $(shell awk -F'|' '!/^[ \t]*\#/ && NF > 2 { gsub(/[ \t]/, "", $$1); gsub(/[ \t]/, "", $$2); if ($$2 == "$(1)") print $$1 }' $(SETTINGS_LIST))
BUILD_SETTINGS := $(call settings_for,build)
SIGN_SETTINGS := $(call settings_for,sign)

# Characters that no value can carry through make, the shell, CMake and the resource
# compiler; checked on the value as given, before make expands it. Signing settings never
# reach CMake, and a token's pkcs11: URI holds semicolons.
define newline


endef
refused_character = $(or $(if $(and $(findstring ;,$(1)),$(filter-out $(SIGN_SETTINGS),$(2))),a semicolon),$(if $(findstring $$,$(1)),a dollar sign),$(if \
	$(findstring ",$(1)),a double quote),$(if $(findstring $(newline),$(1)),a line break))
comma := ,
value_refusal = $(newline)$(1): its value holds $(2)$(comma) which no value can carry through make$(comma) CMake and the resource compiler; rename the file or folder$(comma) or give another value
values_refused := $(foreach s,$(filter $(BUILD_SETTINGS) $(SIGN_SETTINGS),$(given_settings)),$(if \
	$(call refused_character,$(value $(s)),$(s)),$(call value_refusal,$(s),$(call refused_character,$(value $(s)),$(s)))))
ifneq ($(strip $(values_refused)),)
$(error settings refused:$(values_refused)$(newline)nothing was built)
endif

.PHONY: all setup configure build dist run test check bench fuzz release

all: dist

setup:
	@tools/setup.sh

# dist/ holds the installer of this build or nothing, and so does release/ for make
# release: both are emptied before anything is built. The given settings' values reach
# tools/configure.sh through the environment, whole.
configure: setup
	@tools/empty_output.sh "$$DIST"
	@$(if $(filter release,$(MAKECMDGOALS)),tools/empty_output.sh "$$RELEASE")
	@tools/configure.sh "$$BUILD" "$$TOOLCHAIN" $(filter $(BUILD_SETTINGS),$(given_settings)) >/dev/null

# Copied beside, then moved in: dist/ never holds half a build.
define refresh_dist
	@mkdir -p "$$DIST"
	@cp "$$BUILD/app/tovela_chs_setup.exe" "$$DIST/tovela_chs_setup.exe.partial"
	@cp "$$BUILD/database.bin" "$$DIST/database.bin"
	@mv "$$DIST/tovela_chs_setup.exe.partial" "$$DIST/tovela_chs_setup.exe"
	@. "$$BUILD/release_settings.sh" && echo "$$DIST/: tovela_chs_setup.exe $$version and database.bin ($$database_from)"
endef

build: configure
	@cmake --build "$$BUILD" -j $(JOBS) --target tovela_chs_setup database -- --no-print-directory
	$(refresh_dist)

dist: build

run: build
	@cmake --build "$$BUILD" -j $(JOBS) --target demo_game -- --no-print-directory
	@tools/run_demo.sh "$$BUILD" "$$DIST"

# The tests and benchmarks need every program of the build, not just the installer.
test: build
	@cmake --build "$$BUILD" -j $(JOBS) -- --no-print-directory
	@tools/run_tests.sh "$$BUILD"

# The tests of portable code, built for this machine with the sanitizers (build/native)
# and run without Wine, in seconds.
check: setup
	@tools/check.sh

bench: build
	@cmake --build "$$BUILD" -j $(JOBS) -- --no-print-directory
	@tools/bench.sh "$$BUILD"

# What the team uploads, in release/: the installer (signed when TOVELA_SIGN_CERT or
# TOVELA_SIGN_PKCS11_KEY is given), database.bin, SHA256SUMS and one zip of them. It
# needs the installer and database.bin only, not the tests. See the README.
release: build
	@tools/make_release.sh "$$BUILD" "$$RELEASE"

# Fuzzes the archive walk, built natively with clang, for FUZZ_SECONDS (default 3 minutes).
FUZZ_SECONDS := 180
fuzz: setup
	@tools/fuzz.sh $(FUZZ_SECONDS)
