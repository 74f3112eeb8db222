#!/usr/bin/env bash
# Starts the built Standalone on a private X server, as a user starts it, and checks that its
# window appears at the editor's size and that the application keeps running with it open.
# usage: standalone-smoke.sh STANDALONE_BINARY   (runs itself under xvfb-run when there is no DISPLAY)
set -euo pipefail

app="${1:?usage: standalone-smoke.sh STANDALONE_BINARY}"
[ -x "$app" ] || { echo "standalone: not found or not executable: $app"; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a "$0" "$@"
fi

log="$(mktemp)"
"$app" > "$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$log"' EXIT

window=""
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || { cat "$log"; echo "standalone: exited before its window appeared"; exit 1; }
    window="$(xwininfo -root -tree | grep -m1 '"ORVANT": ("ORVANT"' || true)"
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "standalone: no window named ORVANT"; exit 1; }

# The window holds the 413 x 434 editor plus the Standalone's own bar, so it is at least that large.
size="$(grep -o '[0-9]*x[0-9]*+' <<< "$window" | head -n1 | tr -d '+')"
width="${size%x*}" height="${size#*x}"
if [ "$width" -lt 413 ] || [ "$height" -lt 434 ]; then
    echo "standalone: window is ${width}x${height}, smaller than the editor"
    exit 1
fi

# Open for a while with its timers and animation running: still alive afterwards.
sleep 3
kill -0 "$pid" 2>/dev/null || { cat "$log"; echo "standalone: exited while its window was open"; exit 1; }
echo "standalone: window ORVANT ${width}x${height} open and running"
