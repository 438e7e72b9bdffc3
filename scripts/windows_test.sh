#!/usr/bin/env bash
# The Windows code, compiled with MinGW-w64 and run under Wine: every source
# with a Windows branch is compiled, and tests/windows/platform_windows_test
# runs the Windows platform code for real, from a folder with non-ASCII
# letters in its name, on a virtual X screen. Wine's prefix lives in
# build-windows/ and is made once (its first start is slow).
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-windows
mkdir -p "$out/obj" "$out/include"
# nlohmann/json is header-only; give the cross compiler that folder alone.
ln -sfn /usr/include/nlohmann "$out/include/nlohmann"
# The release settings' headers are written by the main build's configure step,
# the bridge scripts' header by its build.
generated=build/native/generated
release_generated=build/native/generated-release
for header in "$release_generated/release/update_settings.h" "$release_generated/release/build_version.h" \
              "$generated/shell/bridge_script_sources.h"; do
  if [[ ! -f "$header" ]]; then
    echo "windows_test.sh: $header is missing: run scripts/build.sh first" >&2
    exit 1
  fi
done
cxx=(x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -Wextra -Inative/src -I"$generated" -I"$release_generated"
     -isystem "$out/include")

# Every file with a Windows branch outside the Qt shell (which needs a Qt built
# for Windows) must compile without a warning; the rest of the core, the
# configuration and the updater's version order are linked in for the test.
mapfile -t windows_sources < <({ ls native/src/platform/*_windows.cpp
                                 grep -l '_WIN32' native/src/platform/*.cpp native/src/core/*.cpp \
                                   native/src/shell/*.cpp native/src/app/*.cpp native/src/updater/*.cpp; } |
                               grep -v 'run_app\.cpp$' | sort -u)
# Of the updater only what the Windows branches use (the signature checks need libsodium).
mapfile -t other_sources < <(ls native/src/core/*.cpp native/src/shell/*.cpp native/src/release/*.cpp \
                               native/src/updater/version.cpp |
                             grep -vxF -f <(printf '%s\n' "${windows_sources[@]}"))
# The compiles run side by side, one per core, through the compile cache when there is one.
cache=()
command -v ccache >/dev/null 2>&1 && cache=(ccache)
parallel=$(nproc)
objects=()
pending=()
compile() {  # source, extra flags...
  local f=$1 o="$out/obj/$(echo "$1" | tr '/' '_').o"
  shift
  if [[ ! -e "$o" || "$f" -nt "$o" ]] || find native/src tests/windows "$generated" "$release_generated" -name '*.h' -newer "$o" | grep -q .; then
    while ((${#pending[@]} >= parallel)); do
      wait "${pending[0]}"
      pending=("${pending[@]:1}")
    done
    rm -f "$o"
    "${cache[@]}" "${cxx[@]}" "$@" -c "$f" -o "$o" &
    pending+=($!)
  fi
  objects+=("$o")
}
for f in "${windows_sources[@]}" tests/windows/platform_windows_test.cpp; do compile "$f" -Werror; done
for f in "${other_sources[@]}"; do compile "$f" -w; done
for pid in "${pending[@]}"; do wait "$pid"; done
# The executable's own resources: icon group, version block, manifest.
rc_obj="$out/obj/wempo_rc.o"
if [[ ! -e "$rc_obj" ]] || [[ -n "$(find native/src/app/wempo.rc native/src/app/wempo.manifest native/icons/icon.ico -newer "$rc_obj")" ]]; then
  x86_64-w64-mingw32-windres -I native/src/app native/src/app/wempo.rc -o "$rc_obj"
fi
objects+=("$rc_obj")
exe="$out/wempo_windows_test.exe"
"${cxx[@]}" -static -o "$exe" "${objects[@]}" -lshell32 -lole32 -luser32 -ladvapi32 -luuid -lversion
echo "compiled ${#windows_sources[@]} sources with a Windows branch: ${windows_sources[*]}"

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX="$PWD/$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver="$(dirname "$(readlink -f "$wine")")/wineserver"
[[ -x "$wineserver" ]] || wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "making the Wine prefix (once)"
  timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true
  # The prefix's own processes started without a display; a test run that
  # joined them could make no windows.
  timeout 30 "$wineserver" -k 2>/dev/null || true
fi
folder="$WINEPREFIX/drive_c/José Ångström"
mkdir -p "$folder"
cp "$exe" "$folder/wempo_windows_test.exe"
# Wine's own processes end before the X server goes.
rc=0
timeout 300 xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash -c '
  rc=0; "$1" "C:\\José Ångström\\wempo_windows_test.exe" || rc=$?
  timeout 30 "$2" -k 2>/dev/null; exit $rc' _ "$wine" "$wineserver" || rc=$?
exit "$rc"
