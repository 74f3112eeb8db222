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

# (label, the test binary's prefix or "" for the main suite, the test names' part)
forms = [
    ("eight-wide AVX2 kernels", "", "/MatchesReference.Engine/"),
    ("four-wide kernels (AVX2 held back)", "", "/MatchesReference.EngineFourWide/"),
    ("cloned loops in their baseline build", "Baseline.", "/MatchesReference."),
    ("plain kernels only", "PlainKernels.", "/MatchesReference."),
]
form_prefixes = tuple(prefix for _, prefix, _ in forms if prefix)

cases = ElementTree.parse(sys.argv[1]).getroot().iter("testcase")
# CTest marks a test GoogleTest skipped as "notrun", with a <skipped> element.
outcomes = [(case.get("name", ""), "skipped" if case.find("skipped") is not None else case.get("status", ""))
            for case in cases]

def belongs(name, prefix, part):
    if prefix:
        return name.startswith(prefix) and part in name
    return not name.startswith(form_prefixes) and part in name

for label, prefix, part in forms:
    matching = [status for name, status in outcomes if belongs(name, prefix, part)]
    ran = sum(1 for status in matching if status == "run")
    skipped = sum(1 for status in matching if status == "skipped")
    failed = len(matching) - ran - skipped
    if not matching:
        print(f"kernel forms: {label}: NOT BUILT")
    else:
        print(f"kernel forms: {label}: {ran} reference matches ran, {skipped} skipped, {failed} failed")
EOF
