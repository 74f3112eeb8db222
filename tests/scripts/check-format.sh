#!/usr/bin/env bash
# Our C++ sources as .clang-format lays them out: fails with the files and lines that differ.
# Usage: tests/scripts/check-format.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"

mapfile -t sources < <(find Source tools bench -name '*.h' -o -name '*.cpp' | sort)
if clang-format --dry-run --Werror "${sources[@]}" 2> "${TMPDIR:-/tmp}/orvant-format.log"; then
    echo "check-format: ${#sources[@]} files as .clang-format lays them out ($(clang-format --version | grep -o 'version [0-9.]*'))"
else
    grep 'error:' "${TMPDIR:-/tmp}/orvant-format.log" | head -40
    echo "check-format: FAILED: run clang-format -i on the files above"
    exit 1
fi
