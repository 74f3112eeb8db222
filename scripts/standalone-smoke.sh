#!/usr/bin/env bash
# Starts the built Standalone on a private X server, as a user starts it, and checks that its
# window appears at the editor's size and that the application keeps running with it open.
# usage: standalone-smoke.sh STANDALONE_BINARY   (runs itself under xvfb-run when there is no DISPLAY)
set -euo pipefail

# The plug-in asks a port on this machine where nothing listens for announcements: validation
# never reaches beyond the loopback address.
export ORVANT_ANNOUNCEMENTS_SERVER="${ORVANT_ANNOUNCEMENTS_SERVER:-http://127.0.0.1:9}"

app="${1:?usage: standalone-smoke.sh STANDALONE_BINARY}"
[ -x "$app" ] || { echo "standalone: not found or not executable: $app"; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
    # A starting number of its own, so parallel tests' X servers don't race for the same one.
    exec xvfb-run -a -n "$((100 + RANDOM % 800))" "$0" "$@"
fi

log="$(mktemp)"
"$app" > "$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$log"' EXIT

# The window holds the 413 x 434 editor plus the Standalone's own bar, so once laid out it is at
# least that large (it is mapped first at a default size and then resized).
window_size() { xwininfo -root -tree | grep -m1 '"ORVANT": ("ORVANT"' | grep -o '[0-9]*x[0-9]*+' | head -n1 | tr -d '+' || true; }

size="" width=0 height=0
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || { cat "$log"; echo "standalone: exited before its window appeared"; exit 1; }
    size="$(window_size)"
    if [ -n "$size" ]; then
        width="${size%x*}" height="${size#*x}"
        [ "$width" -ge 413 ] && [ "$height" -ge 434 ] && break
    fi
    sleep 0.2
done
[ -n "$size" ] || { echo "standalone: no window named ORVANT"; exit 1; }
if [ "$width" -lt 413 ] || [ "$height" -lt 434 ]; then
    echo "standalone: window is ${width}x${height}, smaller than the editor"
    exit 1
fi

# Open for a while with its timers and animation running: still alive afterwards.
sleep 3
kill -0 "$pid" 2>/dev/null || { cat "$log"; echo "standalone: exited while its window was open"; exit 1; }
echo "standalone: window ORVANT ${width}x${height} open and running"
