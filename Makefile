# The commands people type. Everything else lives in CMake.
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: deps test build-test tsan bench clean

deps:
	@scripts/install-deps.sh

build/test/build.ninja: | deps
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DPELVANE_SANITIZE=ON -DPELVANE_WERROR=ON -DPELVANE_BENCH=ON

build-test: deps build/test/build.ninja
	cmake --build build/test -j $(JOBS)

test: build-test
	cd build/test && ASAN_OPTIONS=detect_leaks=1 ALSOFT_DRIVERS=null ctest --output-on-failure -j $(JOBS)

# The concurrency tests again, under ThreadSanitizer.
tsan: deps
	cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELVANE_TSAN=ON -DPELVANE_WERROR=ON
	cmake --build build/tsan -j $(JOBS) --target CoreTests
	cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -L concurrency

bench: deps
	cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DPELVANE_TESTS=OFF -DPELVANE_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/*/*Bench; do echo "== $$b"; $$b --benchmark_counters_tabular=true || exit 1; done

clean:
	rm -rf build
