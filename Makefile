# Sandpiper: make run (set up, build, start a station) and make test (set up, build, test).
BUILD ?= build
PORT ?= 8080
JOBS ?= $(shell nproc)
DEB_PACKAGES = cmake ninja-build g++ qt6-base-dev qt6-multimedia-dev libjpeg62-turbo-dev \
  libv4l-dev libsodium-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb chromium \
  libjpeg-turbo-progs nginx-light wrk socat python3 clang
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps build run test test-sanitizers test-tsan bench clean

deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi
	@if [ -f tests/e2e/package.json ] && [ ! -d tests/e2e/node_modules ]; then \
	  cd tests/e2e && npm ci --no-audit --no-fund; fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@[ -f run/sandpiper.ini ] || tools/make-installation run --station --port $(PORT) \
	  --simulator on --visitor-level 2 --assets $(BUILD)/assets
	@echo "Station starting: open http://127.0.0.1:$(PORT)/ (Ctrl-C stops it)"
	$(BUILD)/sandpiper --profile run/sandpiper.ini $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The unit and system tests again under AddressSanitizer + UndefinedBehaviorSanitizer, and
# under ThreadSanitizer. Qt's own allocations outlive main, so leak detection is off.
test-sanitizers: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANDPIPER_SANITIZE=ON
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS) --timeout 900 -LE nosanitize

test-tsan: deps
	cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANDPIPER_TSAN=ON
	cmake --build $(BUILD)-tsan -j $(JOBS)
	cd $(BUILD)-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900 -LE nosanitize

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSANDPIPER_TESTS=OFF -DSANDPIPER_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@if [ -x bench/run ]; then bench/run $(BUILD)-bench; else echo "No benchmarks yet."; fi

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-tsan
