#!/usr/bin/env bash
# Checks a plug-in binary built with -DORVANT_ANNOUNCEMENTS=OFF: no libcurl among its libraries,
# and neither the server's paths nor the banner's code inside it.
# usage: check-no-announcements.sh PLUGIN_BINARY
set -euo pipefail

binary="${1:?usage: check-no-announcements.sh PLUGIN_BINARY}"
[ -f "$binary" ] || { echo "no-announcements: not found: $binary"; exit 1; }

if ldd "$binary" | grep -q libcurl; then
    echo "no-announcements: $binary links libcurl"
    exit 1
fi

for trace in /api/announcements /api/analytics/announcement AnnouncementBanner BoundedHttp; do
    if grep -q -a -F "$trace" "$binary"; then
        echo "no-announcements: $binary still contains '$trace'"
        exit 1
    fi
done

echo "no-announcements: $(basename "$binary") links no HTTP client and holds no announcement code"
