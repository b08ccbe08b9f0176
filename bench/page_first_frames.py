#!/usr/bin/env python3
"""The first frames of several pages side by side, measured as
bench/page_cost.py measures the first frame (a new headless Chromium each
time, the navigation asked for to the page's own mark of the program's
first wait), the pages taken in turn in each round, so that a machine that
grows busier or quieter weighs on all of them alike. Prints for each page the
median and the quartiles of RUNS first frames and its size. On a machine
shared with other work, compare pages only within one call.

Usage: bench/page_first_frames.py RUNS PAGE...   (e.g. 21 build-web/ebsim.html other.html)"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "frontends", "web"))
import page_cost  # noqa: E402
from devtools import Browser  # noqa: E402


def first_frame(page):
    browser = Browser()
    try:
        browser.open_page()
        asked = time.time()
        browser.navigate(page_cost.page_url(page, "run-seconds=0"))
        browser.wait_for(page_cost.WAITING, timeout=120)
        return browser.evaluate(page_cost.FIRST_WAIT) / 1000 - asked
    finally:
        browser.close()


def quartile(sorted_values, q):
    return sorted_values[min(len(sorted_values) - 1, int(q * len(sorted_values)))]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    runs = int(sys.argv[1])
    pages = sys.argv[2:]
    frames = {page: [] for page in pages}
    for _ in range(runs):
        for page in pages:
            frames[page].append(first_frame(page))
    for page in pages:
        values = sorted(frames[page])
        print(f"{page}: first frame {page_cost.median(values) * 1000:.0f} ms "
              f"(quartiles {quartile(values, 0.25) * 1000:.0f} and "
              f"{quartile(values, 0.75) * 1000:.0f} ms), "
              f"{os.path.getsize(page)} bytes")


if __name__ == "__main__":
    sys.exit(main())
