# Two set-up commands for a fresh machine: `make run` and `make test`.
RELEASE_DIR := build
TEST_DIR    := build-test
BENCH_DIR   := build-bench
FUZZ_DIR    := build-fuzz
FUZZ_TIME   ?= 60
JOBS        ?= $(shell nproc)

.PHONY: run test build bench fuzz deps deps-run clean

# `make run` installs only what building and running need; `make test` the rest as well.
deps-run:
	@scripts/install-deps run

deps:
	@scripts/install-deps test

build: deps-run
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSIL_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build
	./$(RELEASE_DIR)/tessil

test: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSIL_SANITIZE=ON -DTESSIL_WERROR=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)
	@cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSIL_TESTS=OFF -DTESSIL_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@bench/run-all $(BENCH_DIR)

# The HEX parser's libFuzzer target (Clang), run for FUZZ_TIME seconds from its seeds; the
# first crash or undefined behaviour stops it and fails.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIL_TESTS=OFF -DTESSIL_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_kit_hex
	@mkdir -p $(FUZZ_DIR)/corpus
	@$(FUZZ_DIR)/fuzz_kit_hex -max_total_time=$(FUZZ_TIME) -print_final_stats=1 \
	  -dict=plugins/kit/fuzz/hex.dict $(FUZZ_DIR)/corpus plugins/kit/fuzz/seeds

clean:
	rm -rf $(RELEASE_DIR) $(TEST_DIR) $(BENCH_DIR) $(FUZZ_DIR)
