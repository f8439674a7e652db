#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts kadrix on an X display with the accessibility bus in a D-Bus session
# of its own and walks its accessibility tree there
# (scripts/accessibility_walk.py). The program and the walker must share the
# session: Qt finds the accessibility bus through it.
#   DISPLAY=:91 scripts/accessibility-walk.sh build/app/kadrix some.pak [depth]
# Needs at-spi2-core, python3-pyatspi and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${KADRIX_WALK_SESSION:-}" ]; then
  exec env KADRIX_WALK_SESSION=1 dbus-run-session -- "$0" "$@"
fi
program=$(realpath "$1")
package=$(realpath "$2")
depth=${3:-6}
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
sleep 1
busctl --user set-property org.a11y.Bus /org/a11y/bus org.a11y.Status IsEnabled b true
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" "$package" >/dev/null 2>&1 &
kadrix=$!
xdotool search --sync --onlyvisible --name "$(basename "$package")" windowactivate --sync >/dev/null
sleep 1
status=0
/usr/bin/python3 scripts/accessibility_walk.py "$depth" || status=$?
kill "$kadrix" "$launcher"
exit "$status"
