#!/usr/bin/env python3
"""Corrects what JUCE 7.0.5's LV2 wrapper writes wrongly into a bundle's dsp.ttl.

Remove this step once JUCE writes these right:
- The scale points of a discrete parameter carry normalised values (0..1), while its range and
  every value a host sends are plain values: a host offering the labels as a list would select
  the wrong choice. JUCE writes point i of n as i / (n - 1); it becomes min + i * (max - min) / (n - 1),
  computed from the point's position, so running this twice changes nothing.
- An empty manufacturer e-mail is written as `foaf:mbox <>`, which resolves to the file itself.
- The plug-in is typed only lv2:Plugin, so hosts file it under "Plugin" rather than with the
  reverbs; it is also declared an lv2:ReverbPlugin.

Usage: fix-lv2-ttl.py BUNDLE_DIR
"""
import pathlib
import re
import sys

NUMBER = r"([-+0-9.eE]+)"


def plain_number(value):
    return str(int(value)) if float(value).is_integer() else repr(value)


def fix_scale_points(block):
    if "lv2:scalePoint" not in block:
        return block

    minimum = float(re.search(r"lv2:minimum\s+" + NUMBER, block).group(1))
    maximum = float(re.search(r"lv2:maximum\s+" + NUMBER, block).group(1))
    points = re.findall(r"rdf:value\s+" + NUMBER + r"\s*;", block)
    last = max(len(points) - 1, 1)
    position = iter(range(len(points)))

    def plain(match):
        value = minimum + next(position) * (maximum - minimum) / last
        return "rdf:value " + plain_number(value) + " ;"

    return re.sub(r"rdf:value\s+" + NUMBER + r"\s*;", plain, block)


def main():
    ttl = pathlib.Path(sys.argv[1]) / "dsp.ttl"
    text = ttl.read_text(encoding="utf-8")
    text = "\n\n".join(fix_scale_points(block) for block in text.split("\n\n"))
    text = re.sub(r"\n\s*foaf:mbox <> ;", "", text)
    text = re.sub(r"\ba lv2:Plugin ;", "a lv2:Plugin, lv2:ReverbPlugin ;", text)
    ttl.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
