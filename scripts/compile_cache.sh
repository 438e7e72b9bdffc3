# Sourced by the build scripts: with ccache present, compiles are cached under
# paths relative to the tree, so a second clone of the same sources, and a
# build with the same flags in another folder of it, build from the cache.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  # The tree that sources this, each time: a clone built from within another has its own.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  # What the cache needs to take compiles that use a precompiled header.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
fi
