#!/usr/bin/env python3
"""The link-check programs load no widget or QScintilla library: the core runs without them."""
import subprocess
import sys

FORBIDDEN = ("libQt6Widgets", "libQt6PrintSupport", "libqscintilla2")

failures = []
for program in sys.argv[1:]:
    dynamic = subprocess.run(["readelf", "-d", program], capture_output=True, text=True, check=True).stdout
    for line in dynamic.splitlines():
        if "(NEEDED)" in line and any(lib in line for lib in FORBIDDEN):
            failures.append(f"{program}: needs {line.split('[')[-1].rstrip(']')}")
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
