#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit tests (plain,
# under ASan+UBSan, under TSan), the fuzz target, the Windows code under Wine,
# the page tests, the end-to-end tests, the packages and the run command.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
(( jobs > 4 )) && jobs=4

bash scripts/deps.sh

# Each step says when it began, counted from the start of the run.
step() { printf '\n==== %s (at %dm%02ds)\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)); }

step "build"
bash scripts/build.sh
# The sanitizer and fuzz builds below use the compile cache too.
source scripts/compile_cache.sh

step "unit tests"
ctest --test-dir build --output-on-failure -j "$jobs"

step "unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWEMPO_SHELL=OFF -DWEMPO_BENCH=OFF \
  -DWEMPO_SANITIZE=address,undefined >/dev/null
ninja -C build-asan
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

step "unit tests under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWEMPO_SHELL=OFF -DWEMPO_BENCH=OFF \
  -DWEMPO_SANITIZE=thread >/dev/null
ninja -C build-tsan
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs"

step "fuzz targets (bounded)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWEMPO_SHELL=OFF \
  -DWEMPO_BENCH=OFF -DWEMPO_TESTS=ON -DWEMPO_FUZZ=ON -DWEMPO_SANITIZE=address,undefined >/dev/null
# Only the fuzz targets: the unit tests are built and run under the sanitizers above.
fuzz_targets=()
for source in tests/fuzz/fuzz_*.cpp; do fuzz_targets+=("$(basename "$source" .cpp)"); done
ninja -C build-fuzz "${fuzz_targets[@]}"
# Each target starts from its own seed corpus, growing into a scratch folder.
for source in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  work=$(mktemp -d)
  "build-fuzz/tests/fuzz/$name" -max_total_time="${WEMPO_FUZZ_SECONDS:-60}" -timeout=10 -print_final_stats=1 \
    "$work" "tests/fuzz/corpus/$name"
  rm -rf "$work"
done

step "Windows code: MinGW-w64 cross-compile, run under Wine"
bash scripts/windows_test.sh

step "page tests (headless Chromium)"
node --test --test-concurrency=2 tests/pages/

step "end-to-end tests (Xvfb, private session bus)"
# Two files at a time: most of their time is spent waiting for what they check (a card's
# minute, an away limit), and each has its own X server, bus, HOME and runtime folder.
node --test --test-concurrency=2 tests/e2e/

step "packages and the run command (cpack, lintian, the .deb run from a scratch root, run.sh from a clean clone)"
node --test --test-concurrency=1 tests/scripts/

step "all tests passed"
