#!/usr/bin/env python3
"""A storm of random keys and clicks on the page in a headless Chromium: runs,
every entry field, the help and its restart, clears, and the tab losing the
focus to another tab and getting it back in between, sent through the
DevTools protocol without waiting for each answer. Then Enter closes any
entry, the end key follows, and the page must be "ended" with status 0; its
JavaScript heap at the end must be that after the warm-up, within a slack.

Usage: page_storm.py PAGE [EVENTS]; EBSIM_STORM_SEED=N replays a storm."""

import json
import os
import random
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser  # noqa: E402
from page_test import open_and_wait, page_url  # noqa: E402

EVENTS = 20000
WARM_UP = 3000
# The heap may move by what the collector has not yet taken back and by the
# compiled code of paths first taken later: 2 MiB, against a page of about
# 4 MiB of JavaScript heap. A frame kept per run (300 KiB of RGBA) would show
# after a few runs of the thousands in the storm.
HEAP_SLACK = 2 * 1024 * 1024
# How long the page may take to catch up with what was sent, on two loaded cores.
CATCH_UP_S = 600

ENTER = {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13, "text": "\r"}
BACKSPACE = {"key": "Backspace", "code": "Backspace", "windowsVirtualKeyCode": 8}
ESCAPE = {"key": "Escape", "code": "Escape", "windowsVirtualKeyCode": 27}
F11 = {"key": "F11", "code": "F11", "windowsVirtualKeyCode": 122}


def char(c):
    return {"key": c, "text": c}


class Storm:
    def __init__(self, seed):
        self.random = random.Random(seed)
        self.helps = self.focus_losses = self.clicks = 0

    def entry_text(self, density):
        # The sampling density gets at most two digits: a run in the page
        # costs some twenty times what it costs natively, and a storm of
        # thousands of runs at densities up to 999 took minutes to catch up.
        keys = []
        for _ in range(self.random.randint(0, 2 if density else 6)):
            if self.random.random() < 0.15:
                keys += [("key", char(self.random.choice("0123456789.-e"))), ("key", BACKSPACE)]
            keys.append(("key", char(self.random.choice("0123456789" if density
                                                        else "0123456789.-e"))))
        return keys + [("key", ENTER)]

    def group(self):
        """One group of events: an entry with its Enter, a run, the help with
        its pages and the key after it, ..."""
        kind = self.random.randrange(100)
        if kind < 35:
            field = self.random.choice("RrLltqwioe")
            return [("key", char(field))] + self.entry_text(field == "q")
        if kind < 55:
            return [("key", char(self.random.choice("12345678")))]
        if kind < 60:
            return [("key", char("c"))]
        if kind < 63:
            self.helps += 1
            # The help pages on any key; the shipped help has a few pages, and
            # the key after the last one starts the program over.
            return [("key", char("a"))] + [("key", char(" "))] * 12
        if kind < 75:
            self.clicks += 1
            return [("click", (self.random.randint(0, 500), self.random.randint(0, 479)))]
        if kind < 88:
            return [("key", self.random.choice([char("x"), char("z"), char("0"), char("9"),
                                                ESCAPE, F11, char(" ")]))]
        self.focus_losses += 1
        return [("blur", None)]


def messages(events):
    """The DevTools calls of the events, as (method, params, session)."""
    calls = []
    for kind, what in events:
        if kind == "key":
            down = dict(what, type="keyDown" if "text" in what else "rawKeyDown")
            up = {k: v for k, v in what.items() if k != "text"}
            up["type"] = "keyUp"
            calls += [("Input.dispatchKeyEvent", down), ("Input.dispatchKeyEvent", up)]
        elif kind == "click":
            x, y = what
            for kind_name in ("mousePressed", "mouseReleased"):
                calls.append(("Input.dispatchMouseEvent", {"type": kind_name, "x": x, "y": y,
                                                           "button": "left", "clickCount": 1}))
        else:
            calls += [("Emulation.setFocusEmulationEnabled", {"enabled": False}),
                      ("Page.bringToFront", {}),
                      ("Emulation.setFocusEmulationEnabled", {"enabled": True})]
    return calls


def send_all(browser, calls, window=500):
    """Sends the calls with up to `window` answers outstanding."""
    first = browser._next_id + 1
    sent = 0
    answered = first - 1
    while answered < first + len(calls) - 1:
        while sent < len(calls) and browser._next_id - answered < window:
            method, params = calls[sent]
            browser._next_id += 1
            message = {"id": browser._next_id, "method": method, "params": params,
                       "sessionId": browser.session}
            os.write(browser._to_browser, json.dumps(message).encode() + b"\0")
            sent += 1
        answer = browser._read_message()
        if "id" in answer:
            if "error" in answer:
                raise RuntimeError(f"{answer['error']}")
            answered = max(answered, answer["id"])
        else:
            browser.events.append(answer)


def heap(browser):
    browser.call("HeapProfiler.collectGarbage")
    return browser.call("Runtime.getHeapUsage")["usedSize"]


def main():
    page = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else EVENTS
    seed = int(os.environ.get("EBSIM_STORM_SEED", random.SystemRandom().randrange(1 << 31)))
    print(f"page storm seed {seed} (EBSIM_STORM_SEED={seed} replays it)")
    storm = Storm(seed)
    browser = Browser()
    try:
        browser.open_page()
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": 640, "height": 480, "deviceScaleFactor": 1, "mobile": False})
        browser.call("HeapProfiler.enable")
        open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
        start = time.monotonic()
        sent, warm, events = 0, None, 0
        sending = 0.0
        while events < count:
            groups = []
            while sum(len(g) for g in groups) < 400:
                groups.append(storm.group())
            batch = [e for g in groups for e in g]
            events += len(batch)
            begin = time.monotonic()
            send_all(browser, messages(batch))
            sending += time.monotonic() - begin
            state = browser.evaluate("window.ebsim.state")
            if state == "ended":
                print(f"FAIL the page storm: the page ended before the end key (seed {seed})")
                return 1
            if warm is None and events >= WARM_UP:
                browser.wait_for("window.ebsim.state === 'waiting'", timeout=CATCH_UP_S)
                warm = heap(browser)
        # Any entry ends at an Enter (a refused eccentricity asks again and
        # the second, empty Enter gives 0); the help's pages end on spaces
        # and the key after them is a space too, which does nothing at rest.
        send_all(browser, messages([("key", ENTER), ("key", ENTER)] +
                                   [("key", char(" "))] * 12 + [("key", ENTER)]))
        browser.wait_for("window.ebsim.state === 'waiting'", timeout=CATCH_UP_S)
        end = heap(browser)
        storm_s = time.monotonic() - start
        browser.press(char("s"))
        state = browser.wait_for("window.ebsim.state === 'ended' && "
                                 "[window.ebsim.state, window.ebsim.exitStatus]", timeout=60)
        ok = state == ["ended", 0] and end <= warm + HEAP_SLACK
        print(f"{'ok  ' if ok else 'FAIL'} the page storm: {events} events ({storm.helps} helps, "
              f"{storm.clicks} clicks, {storm.focus_losses} focus losses) sent in {sending:.1f} s "
              f"({events / sending:.0f} a second), storm to rest {storm_s:.1f} s; heap after "
              f"the warm-up {warm} bytes, at the end {end} bytes; ending {state}")
        return 0 if ok else 1
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main())
