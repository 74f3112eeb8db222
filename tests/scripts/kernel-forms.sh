#!/usr/bin/env bash
# Says which forms of the DSP kernels the test run held to the reference, from the test runner's
# JUnit report: usage kernel-forms.sh REPORT.xml
set -euo pipefail

report="$1"

if [[ ! -f "$report" ]]; then
    echo "kernel forms: no test report at $report"
    exit 1
fi

python3 - "$report" <<'EOF'
import sys
import xml.etree.ElementTree as ElementTree

# (label, the test binary's prefix or "" for the main suite, the test names' part, whether it needs
# AVX2 to run)
forms = [
    ("eight-wide AVX2 kernels", "", "/MatchesReference.Engine/", True),
    ("four-wide kernels (AVX2 dispatch off)", "", "/MatchesReference.EngineFourWide/", True),
    ("target_clones loops, baseline versions only", "Baseline.", "/MatchesReference.", False),
    ("plain kernels only", "PlainKernels.", "/MatchesReference.", False),
]
form_prefixes = tuple(prefix for _, prefix, _, _ in forms if prefix)

with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
    has_avx2 = " avx2" in cpuinfo.read()

cases = ElementTree.parse(sys.argv[1]).getroot().iter("testcase")
# CTest marks a test GoogleTest skipped as "notrun", with a <skipped> element.
outcomes = [(case.get("name", ""), "skipped" if case.find("skipped") is not None else case.get("status", ""))
            for case in cases]

def belongs(name, prefix, part):
    if prefix:
        return name.startswith(prefix) and part in name
    return not name.startswith(form_prefixes) and part in name

# A form that should have run and did not fails the run: one not built, one with a failure, and one
# that ran nothing where the processor could run it.
missing = []
for label, prefix, part, needs_avx2 in forms:
    matching = [status for name, status in outcomes if belongs(name, prefix, part)]
    ran = sum(1 for status in matching if status == "run")
    skipped = sum(1 for status in matching if status == "skipped")
    failed = len(matching) - ran - skipped
    if not matching:
        print(f"kernel forms: {label}: NOT BUILT")
        missing.append(label)
        continue
    print(f"kernel forms: {label}: {ran} reference matches ran, {skipped} skipped, {failed} failed")
    if failed or (ran == 0 and (has_avx2 or not needs_avx2)):
        missing.append(label)

if missing:
    print("kernel forms: FAILED, not held to the reference: " + "; ".join(missing))
    sys.exit(1)
EOF
