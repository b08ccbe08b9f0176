#!/usr/bin/env python3
"""What the page costs in a headless Chromium: the first frame from a cold
start (a new browser each time, the page opened from disk, to the program
waiting for its first key) and a run at q = Q with run-seconds=0, from the key
to the program waiting again. Prints one line per figure, the median of RUNS, and the
stages of the first frame that the page marks (milliseconds from the start
of the navigation, each the median of RUNS).

The first frame ends where the page marks that the program waits for the
first time: that mark, as time since the epoch, less the time the navigation
was asked for. The same time found by asking the page over and over whether
it waits (as the page tests do) comes out later by up to a poll and a round
trip to the browser; it is printed too, as "polled".

Usage: bench/page_cost.py PAGE [RUNS] [Q]"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "frontends", "web"))
from devtools import Browser  # noqa: E402

WAITING = "window.ebsim && window.ebsim.state === 'waiting'"
# When the program first waited, in milliseconds since the epoch.
FIRST_WAIT = """performance.timeOrigin +
  performance.getEntriesByName('ebsim:waiting', 'mark')[0].startTime"""
# The page's own marks of its start, the end of the response and the first paint.
STAGES = """[
  ...performance.getEntriesByType('mark').filter((m) => m.name.startsWith('ebsim:'))
      .map((m) => [m.name.slice(6), m.startTime]),
  ['response end', performance.getEntriesByType('navigation')[0].responseEnd],
  ...performance.getEntriesByType('paint').filter((p) => p.name === 'first-paint')
      .map((p) => [p.name, p.startTime]),
]"""


def page_url(page, query):
    return "file://" + os.path.abspath(page) + "?" + query


def key(text):
    return {"key": text, "text": text}


def typed(browser, keys):
    for text in keys:
        browser.press({"key": "Enter", "text": "\r", "code": "Enter", "windowsVirtualKeyCode": 13}
                      if text == "\r" else key(text))
        browser.wait_for("['waiting', 'ended'].includes(window.ebsim.state)", timeout=600)


def median(values):
    return sorted(values)[len(values) // 2]


def main():
    page = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    q = sys.argv[3] if len(sys.argv) > 3 else "20000"
    first, polled, run, stages = [], [], [], {}
    for _ in range(runs):
        begin = time.monotonic()
        browser = Browser()
        try:
            browser.open_page()
            asked = time.time()
            opened = time.monotonic()
            browser.navigate(page_url(page, "run-seconds=0"))
            browser.wait_for(WAITING, timeout=120)
            polled.append(time.monotonic() - opened)
            first.append(browser.evaluate(FIRST_WAIT) / 1000 - asked)
            for name, at in browser.evaluate(STAGES) or []:
                stages.setdefault(name, []).append(at)
            typed(browser, "q" + q + "\r")
            begin = time.monotonic()
            typed(browser, "3")
            run.append(time.monotonic() - begin)
        finally:
            browser.close()
    print(f"page first frame: {median(first) * 1000:.0f} ms (navigation to waiting, new browser)")
    print(f"page first frame, polled: {median(polled) * 1000:.0f} ms (the same, seen by polling)")
    print(f"page run q={q}: {median(run) * 1000:.0f} ms (key to waiting again, run-seconds=0)")
    order = sorted(stages, key=lambda name: median(stages[name]))
    print("page start stages (ms from navigation start): " +
          ", ".join(f"{name} {median(stages[name]):.0f}" for name in order))


if __name__ == "__main__":
    sys.exit(main())
