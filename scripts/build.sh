#!/usr/bin/env bash
# Builds into build/: everything (the program, the unit tests and the
# benchmarks), or only the targets named as arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/compile_cache.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build "$@"
