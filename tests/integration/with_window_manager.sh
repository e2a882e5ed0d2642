#!/usr/bin/env bash
# Runs a command on the current X display with a window manager, as a host's windows have one: starts openbox,
# waits until it has announced itself on the root window, runs the command and stops the window manager again.
# Usage (inside xvfb-run): with_window_manager.sh COMMAND [ARGUMENT...]
set -euo pipefail

openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        break
    fi
    sleep 0.1
done

"$@"
