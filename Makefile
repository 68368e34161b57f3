# The commands people type. Everything else lives in CMake.
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: deps run test configure-test build-test tsan bench fuzz wave-goldens clean

deps:
	@scripts/install-deps.sh

# The game in a window. On a machine without a display the program says so
# in one line and ends with status 2; a short headless run then leaves a
# screenshot of its last frame.
RUN_DIR := build/release
RUN_FRAMES ?= 150
RUN_GAME := $(RUN_DIR)/Game/App/kivastorel
run: deps
	cmake -S . -B $(RUN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELVANE_TESTS=OFF -DPELVANE_WERROR=ON > /dev/null
	cmake --build $(RUN_DIR) -j $(JOBS) --target kivastorel
	@status=0; $(RUN_GAME) || status=$$?; \
	if [ $$status -ne 2 ] || [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exit $$status; fi; \
	echo "A headless demo of $(RUN_FRAMES) frames instead:"; \
	$(RUN_GAME) --headless --fixed-step --frames $(RUN_FRAMES) --save $(RUN_DIR)/demo-save \
		--screenshot $(RUN_FRAMES):$(RUN_DIR)/screenshot.png \
		&& echo "Its last frame is in $(CURDIR)/$(RUN_DIR)/screenshot.png"

# The test build: clang, sanitized, its libraries and programs lightly
# optimised (a quarter less for each game a test runs than unoptimised) and
# the tests' own code not (see PELVANE_TEST_CODE_OPTIONS), with line tables
# only (enough for every report's file and line, and a fifth less to compile
# than full debug information). Every library is also built with the
# fuzzer's coverage, so that the fuzz targets are built here too and nothing
# is compiled twice. Configured every time: a folder added since the last
# run has to be found. The benchmarks are 'make bench''s, built optimised
# there.
TEST_DIR := build/test
TEST_CONFIG := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" \
	-DPELVANE_SANITIZE=ON -DPELVANE_FUZZ=ON -DPELVANE_WERROR=ON -DPELVANE_BENCH=OFF
# The ThreadSanitizer build (clang too) is optimised lightly: it runs for
# seconds, and is compiled on every CI run.
LIGHT_OPT := -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
	"-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
# $(call forget-other-compiler,FOLDER): a build folder that another compiler
# than clang configured (an older checkout's) is configured afresh.
forget-other-compiler = @if [ -f $(1)/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' $(1)/CMakeCache.txt; then \
	echo "$(1) was configured by another compiler: configuring it afresh"; rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; fi
configure-test: deps
	$(call forget-other-compiler,$(TEST_DIR))
	cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) $(TEST_CONFIG) > /dev/null
build-test: configure-test
	cmake --build $(TEST_DIR) -j $(JOBS)

# A quarantine of 64 MB rather than 256: the GL driver allocates and frees
# buffers for every draw, and a long quarantine makes each of them fresh pages.
# The GL driver's compiled shaders are kept in one folder of the build for
# every test: each game a test runs has a cache folder of its own, where the
# driver would compile the same shaders again (a second a game).
test: build-test
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64 ALSOFT_DRIVERS=null \
		MESA_SHADER_CACHE_DIR=$(CURDIR)/$(TEST_DIR)/shader-cache ctest --output-on-failure -j $(JOBS)
	@scripts/run-fuzzers.sh $(TEST_DIR) $(JOBS) $(FUZZ_RUNS) $(FUZZ_SECONDS)

# Writes the golden wave traces of tests/fixtures/waves afresh with wavesim
# (after a change to the waves that is meant to change them).
wave-goldens: configure-test
	cmake --build $(TEST_DIR) -j $(JOBS) --target wave-goldens

# The concurrency tests again, under ThreadSanitizer.
tsan: deps
	$(call forget-other-compiler,build/tsan)
	cmake -S . -B build/tsan $(CMAKE_GEN) $(LIGHT_OPT) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DPELVANE_TSAN=ON -DPELVANE_WERROR=ON
	cmake --build build/tsan -j $(JOBS) --target concurrency_tests
	cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -L concurrency

# The SFML reference draws through GLX: it runs on an X server in memory.
bench: deps
	cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DPELVANE_TESTS=OFF -DPELVANE_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/*/*Bench build/bench/bench/*/*/*Bench; do [ -x "$$b" ] || continue; \
		echo "== $$b"; run=""; \
		case $$b in *VertexArrayBench) \
			command -v xvfb-run > /dev/null || { echo "skipped: it draws through GLX and needs xvfb-run for an X display"; continue; }; \
			run="xvfb-run -a";; \
		esac; \
		$$run $$b --benchmark_counters_tabular=true || exit 1; done
	@echo "== empty frame under callgrind"; bench/empty-frame-instructions.sh build/bench/bench/Render/ShellRenderGame
	@echo "== empty session frame under callgrind"; bench/session-frame-instructions.sh build/bench/Game/App/kivastorel
	@echo "== classic HUD frame under callgrind"; bench/hud-frame-instructions.sh build/bench/bench/Game/App/HudFrame build/bench/bench/Render/ShellRenderGame
	@echo "== arcade power frame under callgrind"; bench/power-frame-instructions.sh build/bench/bench/Game/Waves/WavesBench
	@echo "== super fruit burst frame under callgrind"; bench/superfruit-frame-instructions.sh build/bench/bench/Game/Session/SuperFruitFrame
	@echo "== online versus frame under callgrind"; bench/versus-frame-instructions.sh build/bench/bench/Game/App/VersusFrame build/bench/data
	@echo "== sprites through the batcher against SFML, runs in turn"; bench/sprites-vs-peer.sh build/bench

# The parsers of untrusted input under libFuzzer, built in the test build,
# each run briefly from its seeds in fuzz/corpus/<target>/, as many at a time
# as there are jobs; new inputs it finds go to build/test/corpus.
FUZZ_RUNS ?= 100000
FUZZ_SECONDS ?= 10
fuzz: configure-test
	cmake --build $(TEST_DIR) -j $(JOBS) --target fuzzers
	@scripts/run-fuzzers.sh $(TEST_DIR) $(JOBS) $(FUZZ_RUNS) $(FUZZ_SECONDS)

clean:
	rm -rf build
