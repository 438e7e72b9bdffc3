#!/usr/bin/env bash
# Installs what this machine is missing to build, run and test Wempo:
# Debian packages with apt-get (as root), npm packages with `npm ci`.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webchannel-dev
  nlohmann-json3-dev libsodium-dev libarchive-dev libx11-dev libxcb1-dev libxcb-sync-dev libxcb-randr0-dev libdbus-1-dev
  # the pause tests' own Wayland connection: libwayland-client, wayland-scanner
  # and the XML of the idle protocols
  libwayland-dev wayland-protocols plasma-wayland-protocols
  # the icon font cut down to the pages' icons (pyftsubset; woff2 needs brotli)
  fonttools python3-fonttools python3-brotli
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  g++-mingw-w64-x86-64 wine64 xvfb xauth xdotool x11-utils dbus dbus-bin chromium minisign openssl util-linux
  # a session manager (XSMP) of the tests' own
  libsm-dev libice-dev
  # the window managers the windows are tried under: openbox, and KDE's, Xfce's and GNOME's on X11;
  # KDE's Wayland compositor
  openbox kwin-x11 xfwm4 mutter kwin-wayland
  # the X11 pauses end to end and the card above full-screen programs: a window to make full
  # screen (xterm, wmctrl), the X server's clients by process (X-Resource through python3-xlib)
  # and the program's connects (strace)
  xterm wmctrl python3-xlib strace
  # the accessibility bus (at-spi-bus-launcher and the registry) and libatspi's Python
  # bindings, through which the screen-reader test asks what a screen reader finds
  at-spi2-core python3-gi gir1.2-atspi-2.0
  # a Wayland desktop for the end-to-end tests: sway headless with XWayland, a
  # Wayland terminal to show in it, xhost to let root's programs onto XWayland
  sway xwayland foot x11-xserver-utils
  # a screenshot of it (grim), and Qt's Wayland plugin, which must not draw Wempo off X11
  grim qt6-wayland
  # the idle benchmarks: the program's connects (strace), its bus calls (dbus-monitor) and the
  # instructions it runs (valgrind's callgrind)
  strace dbus-bin valgrind
  # packages: CPack's .deb (dpkg-shlibdeps, file) and its checks
  dpkg-dev file lintian desktop-file-utils appstream libxml2-utils git
  # the program's own images and sound
  imagemagick sox libsox-fmt-mp3
  # the program's own wall clock moved in the end-to-end tests (libfaketime's threaded variant)
  libfaketime
)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

# apt-get as root. Another apt-get or the desktop's automatic updates (for minutes after
# a first boot, often) may hold the package manager's lock: wait for it, saying so in one
# line, instead of failing. apt-get install waits by itself (DPkg::Lock::Timeout) and says so
# every second; apt-get update does not wait for the lists' lock, so it is tried again.
lock_wait=1800
lock_notes=$(mktemp -d)
trap 'rm -rf "$lock_notes"' EXIT
apt_get() {
  local deadline=$((SECONDS + lock_wait)) status
  while :; do
    rm -f "$lock_notes/gave-up"
    status=0
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>&1 | tell_lock_once || status=$?
    if ((status == 0)) || [[ ! -e "$lock_notes/gave-up" ]] || ((SECONDS >= deadline)); then
      return "$status"
    fi
    sleep 2
  done
}

# Passes apt-get's output on, but for its lines about a held lock: the first of the whole run
# becomes the one line that says what is waited for, the others go, and so does what an
# attempt that gave up on the lock printed before it.
tell_lock_once() {
  local line held pending=()
  while IFS= read -r line; do
    case "$line" in
      *"Could not get lock "* | *"Unable to lock"* | *"Waiting for cache lock"*)
        pending=()
        [[ "$line" == E:* ]] && : > "$lock_notes/gave-up"
        if [[ ! -e "$lock_notes/told" && "$line" == *"Could not get lock "* ]]; then
          : > "$lock_notes/told"
          held=${line#*Could not get lock }
          held=${held%...}
          echo "Waiting for the package manager, which another program is using: ${held/. It is held/ is held}" >&2
        fi ;;
      "Reading package lists..."*) pending+=("$line") ;;
      *)
        ((${#pending[@]})) && printf '%s\n' "${pending[@]}"
        pending=()
        printf '%s\n' "$line" ;;
    esac
  done
  [[ -e "$lock_notes/gave-up" ]] || { ((${#pending[@]} == 0)) || printf '%s\n' "${pending[@]}"; }
}

if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  apt_get update -q
  apt_get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm ci only when node_modules was not installed from this very lock file.
lock_sum=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ "$(cat node_modules/.wempo-lock 2>/dev/null || true)" != "$lock_sum" ]]; then
  npm ci --no-audit --no-fund --no-update-notifier
  echo "$lock_sum" > node_modules/.wempo-lock
fi
