#!/usr/bin/env bash
# Installs what is missing, builds, and starts Wempo for whoever runs it.
# As root, Chromium's sandbox cannot run: this run starts without it, and says
# so. Without a display (no DISPLAY or WAYLAND_DISPLAY) Wempo runs inside a
# virtual X server (Xvfb) on a private session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh wempo
exe=build/bin/wempo

if [[ $(id -u) -eq 0 ]]; then
  echo "Running as root: Chromium's sandbox cannot run as root, so this run of Wempo starts with it off."
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# Outside a login session there is no runtime folder; give Wempo the one Qt
# would pick, made private, so it need not warn about it.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  runtime="/tmp/runtime-$(id -un)"
  mkdir -p -m 0700 "$runtime"
  if [[ -O "$runtime" && "$(stat -c %a "$runtime")" == 700 ]]; then
    export XDG_RUNTIME_DIR="$runtime"
  fi
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting Wempo inside a virtual X server (Xvfb) on a private session bus."
  echo "Nothing of it shows on this screen; press Ctrl+C here to stop Wempo, Xvfb and the bus."
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    dbus-run-session --dbus-daemon="$PWD/scripts/session_bus.sh" -- "$exe" "$@"
fi
echo "Quit Wempo from its tray menu, or press Ctrl+C here."
exec "$exe" "$@"
