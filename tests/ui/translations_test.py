#!/usr/bin/env python3
"""Fails when the window's translation is unfinished or behind its sources.

   translations_test.py LUPDATE SOURCE_ROOT TS_FILE

Refreshes a copy of TS_FILE from the sources with lupdate, as the build's translation target
does, and requires every message of it to carry a finished, non-empty translation: a text marked
for translation and not yet translated comes out "unfinished", one no longer in the sources
"vanished" or "obsolete"."""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def main():
    lupdate, root, ts = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, os.path.basename(ts))
        shutil.copyfile(ts, copy)
        subprocess.run([lupdate, "-I", root, "-source-language", "ru", "-target-language", "en",
                        "-locations", "none", "-no-ui-lines", os.path.join(root, "ui"),
                        "-ts", copy],
                       check=True, stdout=subprocess.DEVNULL)
        messages = ET.parse(copy).getroot().iter("message")
        problems = []
        count = 0
        for message in messages:
            count += 1
            source = message.findtext("source")
            translation = message.find("translation")
            if translation is None:
                problems.append(f"no translation: {source!r}")
            elif translation.get("type"):
                problems.append(f"{translation.get('type')}: {source!r}")
            elif not (translation.text or "").strip():
                problems.append(f"empty translation: {source!r}")
        if count == 0:
            problems.append("no message at all: the sources mark nothing for translation")
        for problem in problems:
            print(problem)
        return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
