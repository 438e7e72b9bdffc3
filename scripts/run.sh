#!/usr/bin/env bash
# Installs what is missing, builds, and starts Wempo. Without a display
# (no DISPLAY or WAYLAND_DISPLAY) it starts Wempo inside Xvfb and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
exe=build/native/src/shell/wempo
if [[ ! -x "$exe" ]]; then
  echo "The desktop program is not part of this build yet." >&2
  exit 1
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting Wempo inside a virtual X server (Xvfb)." >&2
  exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$exe" "$@"
fi
exec "$exe" "$@"
