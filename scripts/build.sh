#!/usr/bin/env bash
# Builds into build/: everything (the program, the unit tests and the
# benchmarks), or only the targets named as arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
# With ccache present, compiles are cached under paths relative to the tree,
# so a second clone of the same sources builds from the cache.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build "$@"
