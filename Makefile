# Thin wrapper over CMake: installs what is missing, builds, runs and tests.
#   make run    build everything and start the launcher (a window when a display is present)
#   make test   build everything and run every test
#   make test-asan  the tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   make test-tsan  the tests labelled `threaded` under ThreadSanitizer

BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
JOBS ?= $(shell nproc)
PKGS = cmake ninja-build g++ pkg-config libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev \
       zlib1g-dev libmpg123-dev
PKGS += zip
PKGS += imagemagick
# The server-list test reads a running host with qstat's query tool (quakestat).
PKGS += qstat
PKGS += libfreetype-dev fonts-dejavu-core
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)
CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CI),-DZR4_WERROR=ON,)

.PHONY: deps configure build run test test-asan test-tsan clean

deps:
	@missing=""; for p in $(PKGS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The launcher ends with 1 when the player quits in its front end and with 255 (-1) when the
# player leaves from the simulator: both are a normal end.
run: build
	cd $(BUILD)/game && { ./zr4; rc=$$?; [ $$rc -eq 0 ] || [ $$rc -eq 1 ] || [ $$rc -eq 255 ]; }

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(BUILD_ASAN)/build.ninja:
	cmake -S . -B $(BUILD_ASAN) $(CMAKE_FLAGS) -DZR4_SANITIZE=ON -DZR4_BENCHMARKS=OFF

test-asan: deps $(BUILD_ASAN)/build.ninja
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)

$(BUILD_TSAN)/build.ninja:
	cmake -S . -B $(BUILD_TSAN) $(CMAKE_FLAGS) -DZR4_TSAN=ON -DZR4_BENCHMARKS=OFF

# Only the programs that hold threaded tests are built, and only those tests run.
test-tsan: deps $(BUILD_TSAN)/build.ninja
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target threaded_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --test-dir $(BUILD_TSAN) -L threaded --output-on-failure -j $(JOBS)

# make fuzz: every fuzz target of tests/fuzz, built with clang in its own folder, run for
# FUZZ_SECONDS each, FUZZ_JOBS at a time; a finding fails it (inputs in $(BUILD_FUZZ)/fuzz/findings).
# The protocol's targets (the dispatcher in both roles, the hand-shake) run FUZZ_PROTOCOL_SECONDS.
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
FUZZ_PROTOCOL ?= netdispatch netjoin
FUZZ_PROTOCOL_SECONDS ?= $(FUZZ_SECONDS)
.PHONY: fuzz
fuzz: PKGS += clang libclang-rt-dev
fuzz: deps
	[ -f $(BUILD_FUZZ)/build.ninja ] || cmake -S . -B $(BUILD_FUZZ) $(CMAKE_FLAGS) -DZR4_FUZZ=ON \
	  -DZR4_BENCHMARKS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz
	tests/fuzz/run $(BUILD_FUZZ) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(foreach t,$(FUZZ_PROTOCOL),$(t)=$(FUZZ_PROTOCOL_SECONDS))

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN)
