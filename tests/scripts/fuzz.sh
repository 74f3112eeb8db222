#!/usr/bin/env bash
# Short, fixed fuzzing runs of both fuzzers from the checked-in real inputs; new findings go to a
# scratch corpus. Usage: tests/scripts/fuzz.sh SANITIZER_BUILD_DIR (built with -DORVANT_FUZZ=ON)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="$1"
scratch_corpus="$(mktemp -d)"
trap 'rm -rf "$scratch_corpus"' EXIT

fuzz() # NAME TARGET DICTIONARY CORPUS RUNS MAX_LEN WHAT_IT_CHECKS
{
    local log="$build_dir/$1-fuzzer.log"
    mkdir -p "$scratch_corpus/$1"
    if ! "$build_dir/tests/$2" -seed=1 -runs="$5" -max_len="$6" -timeout=10 \
            -dict="$root/tests/fuzz/$3" "$scratch_corpus/$1" "$root/tests/fuzz/$4" > "$log" 2>&1; then
        tail -n 60 "$log"
        echo "$1 fuzzer: FAILED (log: $log)"
        exit 1
    fi
    echo "$1 fuzzer: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log"), $7"
}

fuzz state orvant_state_fuzzer state.dict corpus 30000 4096 "no crash, hang or bad value"
fuzz announcement orvant_announcement_fuzzer announcements.dict announcement-corpus 100000 16384 \
    "no crash, hang or list breaking the protocol"
