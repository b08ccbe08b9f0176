#!/usr/bin/env python3
"""The web page end to end: key scripts typed into build-web/ebsim.html, opened
from disk in a headless Chromium, each frame read from the canvas and compared
index by index with the native headless screenshot of the same keys; files of
observations and presets given through the page's buttons are compared with
the native program's --observed and --preset.

Usage: page_test.py PAGE NATIVE_EBSIM DATA_FOLDER [--fits] [--figures]
(--fits: the page was built with CFITSIO and reads FITS light curves as the
native program does; without it the page must say how to write one as a table)"""

import contextlib
import functools
import gzip
import http.server
import json
import math
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser, DevToolsError  # noqa: E402

WIDTH, HEIGHT = 640, 480
# A TESS light curve of CM Dra as the archive delivers it.
TESS_FITS = os.path.realpath(os.path.join(
    os.path.dirname(__file__), "..", "..", "data", "observations",
    "tess2020106103520-s0024-0000000199574208-0180-s_lc.fits"))
# Tables as school-telescope photometry software and an observer database
# write them.
OBSERVATIONS = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", "..", "data",
                                             "observations"))
SCHOOL_PHOTOMETRY = os.path.join(OBSERVATIONS, "school-photometry.xls")
OBSERVER_DATABASE = os.path.join(OBSERVATIONS, "observer-database.csv")
PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]

# Name, page parameters, key script (the escapes of --keys).
SCRIPTS = [
    ("start screen", {}, ""),
    ("a run", {}, "3"),
    ("runs in several colours", {}, "358"),
    ("every entry", {}, r"R.8\rr.6\rL2\rl.5\rt3\rq60\rw30\ri85\ro20\re.3\r6"),
    ("an edge-on orbit", {}, r"i90\r3"),
    ("a refused eccentricity", {}, r"e1.5\r7"),
    ("Backspace in an entry", {}, r"t12\b5\r4"),
    ("Escape in an entry", {}, r"i7\e\r2"),
    ("clear", {}, "35c1"),
    ("German", {"lang": "de"}, "3"),
    ("German help", {"lang": "de"}, "a"),
    ("help, first page", {}, "a"),
    ("help, second page", {}, "a "),
    # More spaces than the help has pages: the pager ends, one more key starts
    # over, and the keys left are no commands.
    ("help then restart", {}, "3a" + " " * 30 + "x5"),
    ("cursor and function keys are no commands", {}, "\\x00H\\x00;3"),
]


def read_png(path):
    """The palette indexes of a 640 x 480 PNG as the program writes it."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, palette, header = 8, b"", None, None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[k:k + 3]) for k in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour_type = header[:4]
    assert (width, height, colour_type) == (WIDTH, HEIGHT, 3), header
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    previous = bytearray(stride)
    indexes = bytearray()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 1] if x > 0 else 0
            up = previous[x]
            upleft = previous[x - 1] if x > 0 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upleft)
                line[x] = (line[x] + predictor) & 255
        previous = line
        per_byte = 8 // depth
        for x in range(width):
            byte = line[x // per_byte]
            shift = 8 - depth * (x % per_byte + 1)
            indexes.append(PALETTE.index(palette[(byte >> shift) & ((1 << depth) - 1)]))
    return bytes(indexes)


def read_palette(path):
    """The PLTE chunk of a PNG file, as its bytes."""
    data = open(path, "rb").read()
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"PLTE":
            return data[at + 8:at + 8 + length]
        at += 12 + length
    return None


def native_frame(ebsim, data, keys, language, folder, extra=()):
    path = os.path.join(folder, "native.png")
    command = [ebsim, "--headless", "--keys", keys, "--screenshot", path, "-C", data, *extra]
    if language:
        command += ["--lang", language]
    subprocess.run(command, check=True, stderr=subprocess.DEVNULL, timeout=60)
    return read_png(path)


def key_events(script):
    """The keys of a key script as DevTools key events, each with its own
    text in the script."""
    named = {"\r": ("Enter", 13, "\r"), "\b": ("Backspace", 8, None), "\x1b": ("Escape", 27, None)}
    extended = {"H": ("ArrowUp", 38), ";": ("F1", 112), "P": ("ArrowDown", 40)}
    keys, at = [], 0
    while at < len(script):
        begin = at
        c = script[at]
        if c == "\\":
            escape = script[at + 1]
            if escape == "x":
                c = chr(int(script[at + 2:at + 4], 16))
                at += 4
            else:
                c = {"r": "\r", "b": "\b", "e": "\x1b", "\\": "\\"}[escape]
                at += 2
        else:
            at += 1
        if c == "\0":
            scan = script[at]
            at += 1
            name, code = extended[scan]
            key = {"key": name, "code": name, "windowsVirtualKeyCode": code}
        elif c in named:
            name, code, text = named[c]
            key = {"key": name, "code": name, "windowsVirtualKeyCode": code}
            if text:
                key["text"] = text
        else:
            key = {"key": c, "text": c}
        keys.append((script[begin:at], key))
    return keys


CANVAS_INDEXES = """(() => {
  const canvas = document.getElementById("screen");
  const rgba = canvas.getContext("2d").getImageData(0, 0, 640, 480).data;
  const palette = %s;
  const lookup = new Map(palette.map((c, k) => [(c[0] << 16) | (c[1] << 8) | c[2], k]));
  let text = "";
  for (let k = 0; k < rgba.length; k += 4) {
    const index = lookup.get((rgba[k] << 16) | (rgba[k + 1] << 8) | rgba[k + 2]);
    text += index === undefined ? "?" : index.toString(16);
  }
  return text;
})()""" % str([list(c) for c in PALETTE])


def canvas_frame(browser):
    text = browser.evaluate(CANVAS_INDEXES)
    return bytes(16 if c == "?" else int(c, 16) for c in text)


def difference(expected, actual):
    diffs = [k for k in range(len(expected)) if expected[k] != actual[k]]
    if not diffs:
        return ""
    first = diffs[0]
    return (f"{len(diffs)} pixels differ, the first at ({first % WIDTH}, {first // WIDTH}): "
            f"native {expected[first]}, page {actual[first]}")


def page_url(page, parameters):
    # A list of values gives the parameter once for each.
    query = "&".join(f"{k}={x}" for k, v in parameters.items()
                     for x in (v if isinstance(v, list) else [v]))
    return "file://" + os.path.abspath(page) + ("?" + query if query else "")


def open_and_wait(browser, url):
    browser.navigate(url)
    browser.wait_for("window.ebsim && window.ebsim.state === 'waiting'")


# Script the browser runs in every document it opens meanwhile; "" for none.
@contextlib.contextmanager
def in_every_document(browser, source):
    if not source:
        yield
        return
    added = browser.call("Page.addScriptToEvaluateOnNewDocument", {"source": source})
    try:
        yield
    finally:
        browser.call("Page.removeScriptToEvaluateOnNewDocument",
                     {"identifier": added["identifier"]})


# What makes a browser one without DecompressionStream (Safari before 16.4).
WITHOUT_DECOMPRESSION_STREAM = "delete window.DecompressionStream;"

# What makes a busy machine's browser, whose timers run a good while late.
LATE_TIMERS = """{
  const onTime = window.setTimeout;
  window.setTimeout = (then, ms, ...rest) => onTime(then, (ms || 0) + 300, ...rest);
}"""


def press_and_wait(browser, key):
    browser.press(key)
    browser.wait_for("['waiting', 'ended'].includes(window.ebsim.state)")


def type_keys(browser, script):
    for _, key in key_events(script):
        press_and_wait(browser, key)


def main():
    page, ebsim, data = sys.argv[1:4]
    figures = "--figures" in sys.argv
    fits = "--fits" in sys.argv
    failures = []
    browser = Browser()
    try:
        browser.open_page()
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": 640, "height": 480, "deviceScaleFactor": 1, "mobile": False})
        with tempfile.TemporaryDirectory(prefix="ebsim-web-") as folder:
            for name, parameters, script in SCRIPTS:
                # The frame before the first key and after every key.
                parameters = dict(parameters, **{"run-seconds": "0"})
                open_and_wait(browser, page_url(page, parameters))
                typed, why = "", ""
                for text, key in [("", None)] + key_events(script):
                    if key is not None:
                        press_and_wait(browser, key)
                    typed += text
                    expected = native_frame(ebsim, data, typed, parameters.get("lang"), folder)
                    why = difference(expected, canvas_frame(browser))
                    if why:
                        why = f"after {typed!r}: {why}"
                        break
                print(f"{'ok  ' if not why else 'FAIL'} {name}: {script!r} {why}")
                if why:
                    failures.append(name)

            # A key script in the address types itself at the start.
            script = r"t2\r4"
            open_and_wait(browser, page_url(page, {"run-seconds": "0", "keys": "t2%5Cr4"}))
            why = difference(native_frame(ebsim, data, script, None, folder), canvas_frame(browser))
            print(f"{'ok  ' if not why else 'FAIL'} keys in the address: {why}")
            if why:
                failures.append("keys in the address")

            # The same page served by a web server.
            handler = functools.partial(http.server.SimpleHTTPRequestHandler,
                                        directory=os.path.dirname(os.path.abspath(page)))
            handler.func.log_message = lambda *args: None
            server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
            threading.Thread(target=server.serve_forever, daemon=True).start()
            try:
                url = (f"http://127.0.0.1:{server.server_address[1]}/"
                       f"{os.path.basename(page)}?run-seconds=0&keys=i90%5Cr3")
                open_and_wait(browser, url)
                why = difference(native_frame(ebsim, data, r"i90\r3", None, folder),
                                 canvas_frame(browser))
            finally:
                server.shutdown()
                server.server_close()
            print(f"{'ok  ' if not why else 'FAIL'} the page served over http: {why}")
            if why:
                failures.append("the page served over http")

            # A browser without DecompressionStream (Safari before 16.4) unpacks
            # the program with the page's own inflate and draws the same.
            with in_every_document(browser, WITHOUT_DECOMPRESSION_STREAM):
                open_and_wait(browser, page_url(page, {"run-seconds": "0", "keys": "i80%5Cr3"}))
                lacking = browser.evaluate("typeof DecompressionStream")
                why = difference(native_frame(ebsim, data, r"i80\r3", None, folder),
                                 canvas_frame(browser))
            ok = lacking == "undefined" and not why
            print(f"{'ok  ' if ok else 'FAIL'} a browser without DecompressionStream: "
                  f"{lacking} {why}")
            if not ok:
                failures.append("a browser without DecompressionStream")

            # A page whose packed program is damaged (a copy cut short, a
            # mangled download) ends saying so, with and without the
            # browser's own inflater, rather than waiting for ever.
            damaged = os.path.join(folder, "damaged.html")
            with open(page, encoding="utf-8") as file:
                text = file.read()
            at = text.index('id="ebsim-program">') + 40000
            with open(damaged, "w", encoding="utf-8") as file:
                file.write(text[:at] + "A" * 4000 + text[at + 4000:])
            for lacking, source in (("", ""), (" without DecompressionStream",
                                               WITHOUT_DECOMPRESSION_STREAM)):
                with in_every_document(browser, source):
                    browser.navigate("file://" + damaged)
                    try:
                        browser.wait_for("window.ebsim && window.ebsim.state === 'ended'", 20)
                    except DevToolsError:
                        pass  # told below by the state it stayed in
                    state = browser.evaluate("[window.ebsim.state, window.ebsim.exitStatus]")
                ok = state == ["ended", 70]
                print(f"{'ok  ' if ok else 'FAIL'} a damaged program{lacking}: state {state}")
                if not ok:
                    failures.append("a damaged program" + lacking)

            # The end key ends the program; the page says so and a key starts it again.
            open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
            type_keys(browser, "3s")
            state = browser.evaluate("[window.ebsim.state, window.ebsim.exitStatus]")
            ended = state == ["ended", 0]
            start = native_frame(ebsim, data, "", None, folder)
            said = difference(start, canvas_frame(browser)) != ""
            type_keys(browser, "x")
            why = difference(start, canvas_frame(browser))
            again = browser.evaluate("window.ebsim.state") == "waiting" and not why
            ok = ended and said and again
            print(f"{'ok  ' if ok else 'FAIL'} the end key: state {state}, ending shown {said}, "
                  f"started again {again} {why}")
            if not ok:
                failures.append("the end key")

            # Keys typed while a run is drawn wait and come in order.
            script = "358"
            open_and_wait(browser, page_url(page, {"run-seconds": "0.5"}))
            for _, key in key_events(script):
                browser.press(key)
            busy = browser.evaluate("window.ebsim.state")
            browser.wait_for("window.ebsim.state === 'waiting'")
            why = difference(native_frame(ebsim, data, script, None, folder), canvas_frame(browser))
            ok = busy == "busy" and not why
            print(f"{'ok  ' if ok else 'FAIL'} keys typed during a paced run: "
                  f"state after typing {busy!r} {why}")
            if not ok:
                failures.append("keys typed during a paced run")

            # The page: its title, the canvas focused, sharp pixels, the rest of
            # the page shown once the first picture is, ?scale=N at N times the
            # size whatever the room.
            facts = browser.evaluate("""[document.title, document.activeElement.id,
                getComputedStyle(document.getElementById('screen')).imageRendering]""")
            rest = browser.wait_for("""!document.body.classList.contains('starting') &&
                document.getElementById('load').getClientRects().length > 0""", timeout=10)
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": 1400, "height": 1000, "deviceScaleFactor": 1, "mobile": False})
            open_and_wait(browser, page_url(page, {"scale": "2"}))
            scaled = browser.evaluate("document.getElementById('screen').style.width")
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": 640, "height": 480, "deviceScaleFactor": 1, "mobile": False})
            ok = facts == ["ebsim", "screen", "pixelated"] and rest and scaled == "1280px"
            print(f"{'ok  ' if ok else 'FAIL'} the page: title, focus, rendering {facts}, "
                  f"the rest shown {rest}, width at ?scale=2 {scaled}")
            if not ok:
                failures.append("the page")

            address_checks(browser, page, ebsim, data, folder, failures)
            screen_checks(browser, page, failures)
            touch_checks(browser, page, ebsim, data, folder, failures)
            accessibility_checks(browser, page, data, failures)
            hearing_checks(browser, page, ebsim, data, folder, failures)
            browser_language_checks(browser, page, ebsim, data, folder, failures)
            link_checks(browser, page, ebsim, data, folder, failures)
            classroom_checks(browser, page, ebsim, data, folder, failures)
            observation_checks(browser, page, ebsim, data, folder, fits, failures)
            column_checks(browser, page, ebsim, data, folder, failures)

            if figures:
                measure(browser, page)
    finally:
        browser.close()
    if failures:
        print(f"{len(failures)} of the page's checks failed: {', '.join(failures)}")
        return 1
    print("all of the page's checks passed")
    return 0


# Surface pixels inside the buttons of the panel, and one inside none.
PALETTE_3, PALETTE_5, PALETTE_8 = (543, 347), (592, 327), (592, 357)
R1_BUTTON, STOP_BUTTON, CAPTION_BUTTON, NO_BUTTON = (543, 222), (592, 307), (592, 276), (600, 200)


def click(browser, point):
    """A left click at the CSS position of surface pixel `point` (the middle
    of the pixel) on the canvas as it is scaled now."""
    rect = rect_of(browser, "#screen")
    x = rect[0] + (point[0] + 0.5) * rect[2] / WIDTH
    y = rect[1] + (point[1] + 0.5) * rect[3] / HEIGHT
    click_at(browser, x, y)


def click_at(browser, x, y):
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent",
                     {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})


def click_and_wait(browser, point):
    click(browser, point)
    browser.wait_for("['waiting', 'ended'].includes(window.ebsim.state)")


def download(browser, link, folder, name_start):
    """Clicks the link below the canvas and gives the path of the file the
    browser saved from it."""
    before = set(os.listdir(folder))
    rect = rect_of(browser, "#" + link)
    click_at(browser, rect[0] + rect[2] / 2, rect[1] + rect[3] / 2)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        new = [n for n in set(os.listdir(folder)) - before
               if n.startswith(name_start) and not n.endswith(".crdownload")]
        if new:
            return os.path.join(folder, new[0])
        time.sleep(0.02)
    raise RuntimeError(f"the link '{link}' gave no file")


def check(failures, name, ok, why=""):
    print(f"{'ok  ' if ok else 'FAIL'} {name} {why}")
    if not ok:
        failures.append(name)


def classroom_checks(browser, page, ebsim, data, folder, failures):
    """Clicks on the canvas, presets in the address, the two links."""
    def native(keys, extra=()):
        return native_frame(ebsim, data, keys, None, folder, extra)

    # Clicks at a scale of 2: the CSS positions go through the scaling.
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": 1400, "height": 1000, "deviceScaleFactor": 1, "mobile": False})
    open_and_wait(browser, page_url(page, {"run-seconds": "0", "scale": "2"}))
    browser.wait_for("document.getElementById('screen').style.width === '1280px'")
    steps = [("palette button 3", [PALETTE_3], "3"),
             ("a click outside every button", [NO_BUTTON], "3"),
             ("R1, a value and a click in the entry", [R1_BUTTON, ".3", PALETTE_3, "\\r"],
              "3R.3\\r"),
             ("palette button 5", [PALETTE_5], "3R.3\\r5"),
             ("the caption button", [CAPTION_BUTTON], "3R.3\\r5a"),
             ("a click in the help turns the page", [CAPTION_BUTTON], "3R.3\\r5a ")]
    for name, actions, keys in steps:
        for action in actions:
            if isinstance(action, tuple):
                click_and_wait(browser, action)
            else:
                type_keys(browser, action)
        why = difference(native(keys), canvas_frame(browser))
        check(failures, f"click: {name}", not why, f"(as {keys!r}) {why}")

    # Clicks and keys during a paced run wait in order.
    open_and_wait(browser, page_url(page, {"run-seconds": "0.5"}))
    click(browser, PALETTE_3)
    browser.press(key_events("5")[0][1])
    click(browser, PALETTE_8)
    busy = browser.evaluate("window.ebsim.state")
    browser.wait_for("window.ebsim.state === 'waiting'")
    why = difference(native("358"), canvas_frame(browser))
    check(failures, "clicks and keys during a paced run", busy == "busy" and not why,
          f"state {busy!r} {why}")

    # STOP ends the program.
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    click_and_wait(browser, STOP_BUTTON)
    state = browser.evaluate("[window.ebsim.state, window.ebsim.exitStatus]")
    check(failures, "click: STOP", state == ["ended", 0], f"state {state}")

    # A preset's keys come first, then the script's.
    open_and_wait(browser, page_url(page, {"run-seconds": "0", "preset": "algol", "keys": "1"}))
    why = difference(native("1", ["--preset", "algol"]), canvas_frame(browser))
    check(failures, "?preset=algol", not why, why)

    # The links: the table of the runs of this page, over a restart of the
    # program, and the picture; neither changes the canvas or keeps the focus.
    saved = os.path.join(folder, "saved")
    os.mkdir(saved)
    browser.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": saved},
                 session=False)
    browser.navigate(page_url(page, {"run-seconds": "0", "keys": "3i80%5Cr5s"}))
    browser.wait_for("window.ebsim && window.ebsim.state === 'ended'")
    type_keys(browser, "x2")
    script = "3i80\\r5a" + " " * 12 + "2"
    export = os.path.join(folder, "native.csv")
    expected = native(script, ["--export", export])
    shown = canvas_frame(browser)
    table = download(browser, "runs", saved, "ebsim-runs")
    same = open(table, "rb").read() == open(export, "rb").read()
    picture = download(browser, "picture", saved, "ebsim-")
    why = difference(expected, read_png(picture))
    palette = read_palette(picture) == read_palette(os.path.join(folder, "native.png"))
    size, native_size = os.path.getsize(picture), os.path.getsize(os.path.join(folder, "native.png"))
    after = [browser.evaluate("document.activeElement.id"), canvas_frame(browser) == shown]
    check(failures, "the runs (CSV)", same, f"{os.path.basename(table)} equals the native export: {same}")
    # Compressed: within a few per cent of the desktop's zlib, far below the
    # 154 KB of stored blocks.
    check(failures, "the picture (PNG)", not why and palette and size < 2 * native_size,
          f"{os.path.basename(picture)} palette as native: {palette}, {size} bytes "
          f"(native {native_size}) {why}")
    check(failures, "the links keep the focus and the canvas", after == ["screen", True], str(after))
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": 640, "height": 480, "deviceScaleFactor": 1, "mobile": False})


def viewport(browser, width, height, touch=False):
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": touch})
    browser.call("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})


def rect_of(browser, selector):
    """Where the element is in the viewport, scrolled into it first."""
    return browser.evaluate(f"(() => {{ const e = document.querySelector({selector!r}); "
                            "e.scrollIntoView({ block: 'nearest' }); const r = e.getBoundingClientRect(); "
                            "return [r.left, r.top, r.width, r.height]; })()")


def tap_at(browser, x, y):
    browser.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def tap(browser, target):
    """A tap with one finger on surface pixel `target` of the canvas, or on
    the middle of the element of the selector `target`; then waits for the
    program to wait again."""
    if isinstance(target, tuple):
        rect = rect_of(browser, "#screen")
        x = rect[0] + (target[0] + 0.5) * rect[2] / WIDTH
        y = rect[1] + (target[1] + 0.5) * rect[3] / HEIGHT
    else:
        rect = rect_of(browser, target)
        x, y = rect[0] + rect[2] / 2, rect[1] + rect[3] / 2
    tap_at(browser, x, y)
    browser.wait_for("['waiting', 'ended'].includes(window.ebsim.state)")


def keypad_button(key):
    return f"#keypad button[data-key='{key}']"


# A bad parameter of the address: the parameters, the parameter named, what
# else the message must hold; the keys the page then draws as.
BAD_ADDRESSES = [
    ({"lang": "xx"}, "?lang=", "'xx'", "de", ""),
    ({"run-seconds": "abc"}, "?run-seconds=abc", "3600", None, ""),
    ({"keys": "%5Cq3"}, "?keys=\\q3", "\\r", None, ""),
    ({"preset": "vega", "keys": "3"}, "?preset=", "'vega'", "algol, cm-dra", "3"),
    ({"scale": "x"}, "?scale=x", "whole number", None, ""),
    ({"observed": "vega", "keys": "3"}, "?observed=", "'vega'", "an-cam, an-cam-sparse, cm-dra", "3"),
    ({"lang": "de", "preset": "vega"}, "?preset=", "Vorgabe", "algol", ""),
    ({"lang": ["de", "en"]}, "?lang=", "more than once", "de, en", ""),
    ({"keys": ["3", "4"]}, "?keys=", "more than once", "3, 4", ""),
    # A NUL would cut the value short: the page starts without it.
    ({"observed": "cm-dra\0/../x", "keys": "3"}, "?observed=", "cm-dra%00/../x", None, "3"),
    ({"preset": "algol\0junk", "keys": "3"}, "?preset=", "algol%00junk", None, "3"),
    ({"lang": "de\0junk"}, "?lang=", "de%00junk", None, ""),
    ({"keys": "3\0i90"}, "?keys=", "3%00i90", None, ""),
]


def address_checks(browser, page, ebsim, data, folder, failures):
    """A parameter of the address that cannot be used is told once, in the
    page's language, and the program starts without it."""
    for parameters, named, words, valid, keys in BAD_ADDRESSES:
        parameters = dict({"run-seconds": "0"}, **parameters)
        open_and_wait(browser, page_url(page, parameters))
        told = browser.evaluate("document.getElementById('problem').textContent")
        language = parameters.get("lang") if parameters.get("lang") == "de" else None
        why = difference(native_frame(ebsim, data, keys, language, folder), canvas_frame(browser))
        # The end key and a start again: the message stays one.
        type_keys(browser, "s x3")
        again = browser.evaluate("[document.getElementById('problem').textContent, "
                                 "document.body.innerText.split(" + repr(named) + ").length - 1]")
        ok = (named in told and words in told and (valid is None or valid in told)
              and "/ebsim" not in told and not why and again == [told, 1])
        check(failures, f"a bad address {parameters}", ok, f"{told!r} {again[1]} {why}")


def screen_checks(browser, page, failures):
    """The picture fills its room at 4:3 on a tablet, a phone and a
    projector, with no sideways scrolling, the keypad below or beside it and
    every key of it large enough for a finger."""
    for width, height, touch in ((768, 1024, True), (390, 844, True), (1366, 768, False),
                                 (1920, 950, False), (1024, 768, False)):
        viewport(browser, width, height, touch)
        open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
        type_keys(browser, "R")
        picture = rect_of(browser, "#screen")
        keys = browser.evaluate("[...document.querySelectorAll('#keypad button')].map((b) => "
                                "{ const r = b.getBoundingClientRect(); return [r.left, r.top, "
                                "r.width, r.height]; })")
        wide = browser.evaluate("document.documentElement.scrollWidth")
        type_keys(browser, "\\r")
        limiting = width if width / height < WIDTH / HEIGHT else height
        drawn = picture[2] if width / height < WIDTH / HEIGHT else picture[3]
        share = drawn / limiting
        four_three = picture[2] * 3 == picture[3] * 4
        large = all(k[2] >= 44 and k[3] >= 44 for k in keys) and len(keys) == 16
        clear = all(k[1] >= picture[1] + picture[3] or k[0] >= picture[0] + picture[2]
                    for k in keys)
        ok = four_three and large and clear and wide <= width and share >= 0.9
        check(failures, f"the picture at {width} x {height}", ok,
              f"{picture[2]:.0f} x {picture[3]:.0f}, {share:.0%} of the limiting side, "
              f"keys {min(k[2] for k in keys):.0f} x {min(k[3] for k in keys):.0f} "
              f"clear of it {clear}, page width {wide}")
        if (width, height) == (1366, 768):
            check(failures, "a projector shows it 1.4 times", picture[2] >= 1.4 * WIDTH,
                  f"{picture[2] / WIDTH:.2f}")
    viewport(browser, 640, 480)


def touch_checks(browser, page, ebsim, data, folder, failures):
    """A lesson by taps alone on a tablet without a keyboard: the frames are
    those of the same keys."""
    def native(keys):
        return native_frame(ebsim, data, keys, None, folder)

    viewport(browser, 768, 1024, True)
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    steps = [("R1", [R1_BUTTON], "R"),
             ("0.2 on the keypad", [keypad_button(48), keypad_button(46), keypad_button(50)], "R0.2"),
             ("a wrong key and Backspace", [keypad_button(101), keypad_button(8)], "R0.2e\\b"),
             ("Enter", [keypad_button(13)], "R0.2e\\b\\r"),
             ("run 3", [PALETTE_3], "R0.2e\\b\\r3"),
             ("the help", [CAPTION_BUTTON], "R0.2e\\b\\r3a"),
             ("a tap turns the page", [NO_BUTTON], "R0.2e\\b\\r3a "),
             ("the next page button", ["#next-page"], "R0.2e\\b\\r3a  ")]
    keys = ""
    for name, taps, keys in steps:
        for target in taps:
            tap(browser, target)
        why = difference(native(keys), canvas_frame(browser))
        check(failures, f"tap: {name}", not why, f"(as {keys!r}) {why}")
    # Page through to the restart by taps on the picture.
    pages = 0
    while browser.evaluate("!document.getElementById('help-keys').hidden") and pages < 60:
        tap(browser, NO_BUTTON)
        keys += " "
        pages += 1
    why = difference(native(keys), canvas_frame(browser))
    check(failures, "tap: through the help to the restart", not why and pages < 60,
          f"{pages} taps {why}")

    # Esc on the keypad, as Escape; "close" ends the help at once; "start
    # again" after the end key.
    steps = [("Esc on the keypad", [R1_BUTTON, keypad_button(55), keypad_button(27),
                                    keypad_button(13)], "R7\\e\\r"),
             ("close", [CAPTION_BUTTON, "#close-help"], "R7\\e\\ra" + " " * 40),
             ("the end and start again", [STOP_BUTTON, "#start-again", PALETTE_5], "5")]
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    for name, taps, keys in steps:
        for target in taps:
            tap(browser, target)
        hidden = browser.evaluate("['keypad', 'help-keys', 'ended-keys'].every((id) => "
                                  "document.getElementById(id).hidden)")
        why = difference(native(keys), canvas_frame(browser))
        check(failures, f"tap: {name}", not why and hidden, f"(as {keys!r}) {why}")

    # The device's own keyboard in the field of inputmode "decimal".
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    tap(browser, R1_BUTTON)
    tap(browser, "#keyboard")
    mode = browser.evaluate("document.getElementById('keyboard').inputMode")
    browser.call("Input.insertText", {"text": ".3"})
    browser.press({"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13, "text": "\r"})
    browser.wait_for("window.ebsim.state === 'waiting' && "
                     "document.getElementById('keypad').hidden")
    why = difference(native("R.3\\r"), canvas_frame(browser))
    check(failures, "the device's keyboard", mode == "decimal" and not why, f"{mode!r} {why}")
    viewport(browser, 640, 480)


def ax_texts(browser):
    """The accessibility tree: the name of the canvas's image, and the text
    under each polite live region."""
    nodes = browser.call("Accessibility.getFullAXTree")["nodes"]
    by_id = {node["nodeId"]: node for node in nodes}

    def text_under(node):
        name = node.get("name", {}).get("value", "") if node["role"]["value"] == "StaticText" else ""
        return name + "".join(text_under(by_id[k]) for k in node.get("childIds", []) if k in by_id)

    images = [n.get("name", {}).get("value", "") for n in nodes
              if n.get("role", {}).get("value") == "image"]
    live = [text_under(n) for n in nodes
            if any(p["name"] == "live" and p["value"]["value"] == "polite"
                   for p in n.get("properties", []))]
    return images, live


def accessibility_checks(browser, page, data, failures):
    """What a screen reader finds: the picture named with its runs, a run's
    end announced, the page's language, German texts from the data."""
    browser.call("Accessibility.enable")
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    images, live = ax_texts(browser)
    type_keys(browser, "e.4\\ri85\\r3")
    images_after, live_after = ax_texts(browser)
    ok = (any("no run" in name for name in images) and
          any("with run 1 in green" in name for name in images_after) and
          any(t.startswith("run 1 in green: r1 ") and ", e 0.4, " in t and ", i 85 degrees" in t
              for t in live_after) and live != live_after)
    check(failures, "the accessibility tree", ok, f"{images_after} {live_after}")
    type_keys(browser, "c")
    images, _ = ax_texts(browser)
    check(failures, "a clear empties the picture's name", any("no run" in n for n in images),
          str(images))
    # The keypad's keys by their names.
    type_keys(browser, "R")
    nodes = browser.call("Accessibility.getFullAXTree")["nodes"]
    buttons = {n.get("name", {}).get("value", "") for n in nodes
               if n.get("role", {}).get("value") == "button"}
    named = {"0", "9", "point", "minus", "e", "Backspace", "Esc", "Enter"}
    check(failures, "the keypad's keys named", named <= buttons, str(sorted(named - buttons)))
    type_keys(browser, "\\r")
    browser.call("Accessibility.disable")

    # The focus is seen: Tab leaves the picture for the first button,
    # Shift+Tab comes back, each with its ring. The page counts as waiting
    # only with its buttons there, however late the browser's timers run.
    # Full screen and back.
    viewport(browser, 1366, 768)
    with in_every_document(browser, LATE_TIMERS):
        open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
        ring = ("[document.activeElement.tagName, "
                "getComputedStyle(document.activeElement).outlineStyle]")
        browser.press({"key": "Tab", "code": "Tab", "windowsVirtualKeyCode": 9})
        forth = browser.evaluate(ring)
        browser.press({"key": "Tab", "code": "Tab", "windowsVirtualKeyCode": 9, "modifiers": 8})
        back = browser.evaluate(ring)
    check(failures, "the focus is seen", forth == ["BUTTON", "solid"] and back == ["CANVAS", "solid"],
          f"{forth} {back}")
    click_selector(browser, "#full-screen")
    full = browser.wait_for("document.fullscreenElement !== null")
    click_selector(browser, "#full-screen")
    browser.wait_for("document.fullscreenElement === null")
    check(failures, "full screen and back", full, "")
    viewport(browser, 640, 480)

    # The German page: its language, its texts from data/de, every language.
    german = {}
    for line in open(os.path.join(data, "de", "page.txt"), encoding="utf-8"):
        if "=" in line and not line.startswith("#"):
            name, value = line.split("=", 1)
            german[name.strip()] = value.strip()
    open_and_wait(browser, page_url(page, {"lang": "de", "run-seconds": "0"}))
    type_keys(browser, "3")
    facts = browser.evaluate("""[document.documentElement.lang,
        document.getElementById('intro').textContent,
        document.getElementById('picture').textContent,
        document.getElementById('said').textContent,
        [...document.querySelectorAll('#languages button')].map((b) => b.textContent),
        document.querySelector('#languages button[aria-current]').dataset.language]""")
    ok = (facts[0] == "de" and facts[1] == german["intro"] and facts[2] == german["picture-link"]
          and facts[3].startswith("Lauf 1 in Grün: ") and facts[4] == own_names(data)
          and facts[5] == "de")
    check(failures, "the German page", ok, str(facts))
    click_selector(browser, "#languages button[data-language='']")
    browser.wait_for("document.documentElement && document.documentElement.lang === 'en' && "
                     "window.ebsim && window.ebsim.state === 'waiting'")
    url = browser.evaluate("window.location.search")
    # English by its code, which the browser's language does not override.
    check(failures, "the language choice keeps the experiment",
          url == "?lang=en&run-seconds=0&keys=3", url)


def page_texts(path):
    texts = {}
    for line in open(path, encoding="utf-8"):
        if "=" in line and not line.lstrip().startswith("#"):
            name, value = line.split("=", 1)
            texts[name.strip()] = value.strip()
    return texts


def own_names(data):
    """The language buttons' texts: English, then every language folder's
    own name for itself, in the order of their codes."""
    codes = sorted(code for code in os.listdir(data)
                   if os.path.isfile(os.path.join(data, code, "Config.ecl")))
    return ["English"] + [page_texts(os.path.join(data, code, "page.txt"))["language"]
                          for code in codes]


# The browser's preferred languages, the address's ?lang=, and the language
# the page then starts in ("" for English).
BROWSER_LANGUAGES = [
    (["fr-CA", "fr", "en"], None, "fr"),
    (["FR"], None, "fr"),
    (["xx-YY", "zz"], None, ""),
    (["en-GB", "fr"], None, ""),
    (["xx", "de-AT", "fr"], None, "de"),
    (["fr-CA"], "en", ""),
    (["fr-CA"], "de", "de"),
]


def browser_language_checks(browser, page, ebsim, data, folder, failures):
    """Without ?lang= the page starts in the first of the browser's languages
    that it has, else in English: its texts, its screen and its help."""
    for wanted, lang, expected in BROWSER_LANGUAGES:
        source = ("Object.defineProperty(Navigator.prototype, 'languages', {get: () => %s});"
                  "Object.defineProperty(Navigator.prototype, 'language', {get: () => %s});"
                  % (json.dumps(wanted), json.dumps(wanted[0])))
        parameters = {"run-seconds": "0"}
        if lang:
            parameters["lang"] = lang
        with in_every_document(browser, source):
            open_and_wait(browser, page_url(page, parameters))
            type_keys(browser, "3")
            facts = browser.evaluate("""[document.documentElement.lang,
                document.getElementById('intro').textContent,
                document.querySelector('#languages button[aria-current]').dataset.language,
                document.getElementById('problem').textContent]""")
            why = difference(native_frame(ebsim, data, "3", expected, folder),
                             canvas_frame(browser))
            if expected and not why:
                # The help in the language's code page, drawn as natively.
                type_keys(browser, "a")
                why = difference(native_frame(ebsim, data, "3a", expected, folder),
                                 canvas_frame(browser))
        texts = page_texts(os.path.join(data, expected, "page.txt") if expected
                           else os.path.join(data, "page-en.txt"))
        ok = (facts[0] == (expected or "en") and facts[1] == texts["intro"]
              and facts[2] == expected and facts[3] == "" and not why)
        check(failures, f"a browser in {wanted} with ?lang={lang}", ok, str(facts) + why)


def hearing_checks(browser, page, ebsim, data, folder, failures):
    """The key h and its button: nothing to hear before a run, said in the
    live region; a run's light curve handed to the audio clock, said; a
    second press stops it; the picture stays the native program's."""
    english = page_texts(os.path.join(data, "page-en.txt"))
    said = "document.getElementById('said').textContent"
    left = "ebsimPage.tonesLeftMs()"
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    type_keys(browser, "h")
    none = browser.evaluate(f"[{said}, {left}]")
    check(failures, "h before a run", none == [english["hear-none"], 0], str(none))
    type_keys(browser, "3")
    label = browser.evaluate("document.getElementById('hear').getAttribute('aria-label')")
    click_selector(browser, "#hear")
    browser.wait_for(f"window.ebsim.state === 'waiting' && {said}.startsWith('Playing ')")
    playing = browser.evaluate(f"[{said}, {left}]")
    why = difference(native_frame(ebsim, data, "3", None, folder), canvas_frame(browser))
    heard = english["hear-playing"].replace("{1}", english["hear-run"].replace("{1}", "1"))
    check(failures, "the hear button plays the run", playing[0] == heard and
          3000 < playing[1] <= 3960 and label == english["hear-label"] and not why,
          f"{playing} {label!r} {why}")
    type_keys(browser, "h")
    stopped = browser.evaluate(f"[{said}, {left}]")
    check(failures, "a second h stops it", stopped == [english["hear-stopped"], 0], str(stopped))


def link_checks(browser, page, ebsim, data, folder, failures):
    """"Copy a link to this experiment": the page it gives draws the same."""
    # Name, address, keys typed; the native keys and options of the frame.
    cases = [("keys typed", {"run-seconds": "0"}, "R.3\\ri80\\r3", "R.3\\ri80\\r3", []),
             ("a preset and keys", {"run-seconds": "0", "preset": "algol", "keys": "1"},
              "i80\\r5", "1i80\\r5", ["--preset", "algol"]),
             ("after a start again", {"run-seconds": "0"}, "3sx4", "4", [])]
    for name, parameters, typed, keys, extra in cases:
        open_and_wait(browser, page_url(page, parameters))
        type_keys(browser, typed)
        click_selector(browser, "#copy-link")
        link = browser.evaluate("document.getElementById('link').value")
        expected = native_frame(ebsim, data, keys, None, folder, extra)
        open_and_wait(browser, link)
        why = difference(expected, canvas_frame(browser))
        check(failures, f"the link: {name}", not why, f"{link.split('?')[-1]} {why}")
    # The preset's button and its table travel as keys and ?observed=.
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    click_selector(browser, "#stars button[data-preset='cm-dra']")
    wait_for_answer(browser)
    type_keys(browser, "3")
    click_selector(browser, "#copy-link")
    link = browser.evaluate("document.getElementById('link').value")
    open_and_wait(browser, link)
    why = difference(native_frame(ebsim, data, "3", None, folder,
                                  ["--preset", "cm-dra", "--observed", "cm-dra"]),
                     canvas_frame(browser))
    check(failures, "the link: a preset's button and its table", "observed=cm-dra" in link
          and not why, f"{link.split('?')[-1]} {why}")


def message(browser):
    return browser.evaluate("document.getElementById('message').textContent")


def wait_for_answer(browser):
    """Waits until the program has answered the page's file or preset (its
    text replaces the page's own "loading ...") and waits for a key again;
    gives the text."""
    return browser.wait_for("window.ebsim.state === 'waiting' && (() => { const text = "
                            "document.getElementById('message').textContent; "
                            "return text !== '' && !text.startsWith('loading ') && text; })()")


def give_file(browser, path, how):
    """Gives the page a file as a person does: chosen in the file dialog of
    "Load observations" ("input"), or dragged from elsewhere and dropped on
    the canvas ("drop")."""
    if how == "input":
        root = browser.call("DOM.getDocument")["root"]["nodeId"]
        node = browser.call("DOM.querySelector", {"nodeId": root, "selector": "#observed-file"})
        browser.call("DOM.setFileInputFiles", {"files": [path], "nodeId": node["nodeId"]})
        return
    rect = browser.evaluate("(() => { const r = document.getElementById('screen')"
                            ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
    data = {"items": [], "files": [path], "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        browser.call("Input.dispatchDragEvent", {"type": kind, "x": rect[0] + rect[2] / 2,
                                                 "y": rect[1] + rect[3] / 2, "data": data})


def click_selector(browser, selector):
    rect = rect_of(browser, selector)
    click_at(browser, rect[0] + rect[2] / 2, rect[1] + rect[3] / 2)


def native_fit(ebsim, data, keys, extra, folder):
    """The fits of the native program's runs, from its log: (run, RMS text,
    points) each."""
    log = os.path.join(folder, "native.log")
    subprocess.run([ebsim, "--headless", "--keys", keys, "-C", data, "--log", log, *extra],
                   check=True, stderr=subprocess.DEVNULL, timeout=60)
    return [tuple(line.split()[1:]) for line in open(log) if line.startswith("fit ")]


def fit_shown(browser, run, rms, points):
    """Whether the page tells the fit of the log's line, its observations
    loaded with that many points: "NAME · run N · fit RMS of l1+l2"."""
    fit = browser.evaluate("document.getElementById('fit').textContent")
    name = message(browser).removeprefix("observations: ").split(f", {points} points;")[0]
    return fit == f"{name} · run {run} · fit {rms} of l1+l2", fit


def observed_table(path):
    """A small light curve of two dips, as a table of text with the star's name."""
    with open(path, "w") as table:
        table.write("# object: Test Star\ntime,flux\n")
        for k in range(600):
            time_days = 1000 + k * 0.05
            phase = (time_days - 1003.2) / 25 % 1
            dip = min(phase, 1 - phase)
            flux = (1 - 0.4 * math.exp(-(dip / 0.01) ** 2)
                    - 0.2 * math.exp(-((phase - 0.5) / 0.01) ** 2))
            table.write(f"{time_days:.3f},{flux:.5f}\n")


def observation_checks(browser, page, ebsim, data, folder, fits, failures):
    """Observations in the page: a shipped table in the address, the preset
    button, files given and dropped, a FITS light curve, files that cannot be
    used."""
    def native(keys, extra=()):
        return native_frame(ebsim, data, keys, None, folder, extra)

    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": 1400, "height": 1000, "deviceScaleFactor": 1, "mobile": False})
    cm_dra = ["--preset", "cm-dra", "--observed", "cm-dra"]
    [(run, rms, points)] = native_fit(ebsim, data, "3", cm_dra, folder)

    # A shipped table in the address: the run draws its points and the fit is told.
    open_and_wait(browser, page_url(page, {"run-seconds": "0", "preset": "cm-dra",
                                           "observed": "cm-dra", "keys": "3"}))
    why = difference(native("3", cm_dra), canvas_frame(browser))
    shown, fit = fit_shown(browser, run, rms, points)
    said = browser.evaluate("document.getElementById('said').textContent")
    check(failures, "?preset=cm-dra&observed=cm-dra&keys=3", not why and shown and fit in said,
          f"fit {fit!r}, said {said!r} {why}")

    # The observations screen from the address, with its epoch: the same
    # pixels as the native program's; its button goes back to the runs and
    # there again, as the key v does.
    on_screen = cm_dra + ["--screen", "observations", "--epoch", "1969.5077"]
    open_and_wait(browser, page_url(page, {"run-seconds": "0", "preset": "cm-dra",
                                           "observed": "cm-dra", "screen": "observations",
                                           "epoch": "1969.5077", "keys": "3"}))
    why = difference(native("3", on_screen), canvas_frame(browser))
    click_selector(browser, "#observations-screen")
    browser.wait_for("['waiting', 'ended'].includes(window.ebsim.state)")
    back = difference(native("3v", on_screen), canvas_frame(browser))
    check(failures, "?screen=observations&epoch=1969.5077, and its button", not why and not back,
          f"{why} {back}")

    # A fit from values off: the page's values and the run that draws them
    # are the native program's, pixel for pixel; so is a challenge met.
    fit_keys = r"r.08\ri88\rf"
    open_and_wait(browser, page_url(page, {"run-seconds": "0", "preset": "cm-dra",
                                           "screen": "observations",
                                           "keys": fit_keys.replace("\\", "%5C")}))
    why = difference(native(fit_keys, cm_dra + ["--screen", "observations"]), canvas_frame(browser))
    check(failures, "a fit in the page", not why, why)
    published = r"R.06717\rr.06347\rL.5313\rl.4687\re.00526\rw108.06\ri89.5514\r3"
    open_and_wait(browser, page_url(page, {"run-seconds": "0", "challenge": "cm-dra",
                                           "screen": "observations",
                                           "keys": published.replace("\\", "%5C")}))
    why = difference(native(published, ["--challenge", "cm-dra", "--screen", "observations"]),
                     canvas_frame(browser))
    check(failures, "?challenge=cm-dra met", not why, why)

    # The period search and the minima of a table without its preset.
    open_and_wait(browser, page_url(page, {"run-seconds": "0", "observed": "cm-dra",
                                           "keys": "pPm"}))
    why = difference(native("pPm", ["--observed", "cm-dra"]), canvas_frame(browser))
    check(failures, "the period search and the minima in the page", not why, why)

    # The preset button types the preset's keys and loads its table.
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    click_selector(browser, "#stars button[data-preset='cm-dra']")
    said = wait_for_answer(browser)
    typed = difference(native("", cm_dra), canvas_frame(browser))
    type_keys(browser, "3")
    why = difference(native("3", cm_dra), canvas_frame(browser))
    shown, fit = fit_shown(browser, run, rms, points)
    check(failures, "the preset button", said.startswith("observations: ") and not typed
          and not why and shown, f"{said!r}, fit {fit!r} {typed} {why}")

    # ?preset=NAME alone lays the preset's table under the runs, as its button
    # does; ?observed=none lays none, and the link to the experiment keeps it so.
    open_and_wait(browser, page_url(page, {"run-seconds": "0", "preset": "cm-dra", "keys": "3"}))
    why = difference(native("3", cm_dra), canvas_frame(browser))
    shown, fit = fit_shown(browser, run, rms, points)
    check(failures, "?preset=cm-dra&keys=3 lays its table", not why and shown,
          f"fit {fit!r} {why}")
    open_and_wait(browser, page_url(page, {"run-seconds": "0", "preset": "cm-dra",
                                           "observed": "none", "keys": "3"}))
    why = difference(native("3", ["--preset", "cm-dra"]), canvas_frame(browser))
    fit = browser.evaluate("document.getElementById('fit').textContent")
    click_selector(browser, "#copy-link")
    link = browser.evaluate("document.getElementById('link').value")
    check(failures, "?preset=cm-dra&observed=none&keys=3 lays none",
          not why and fit == "" and "observed=none" in link,
          f"fit {fit!r}, link {link.split('?')[-1]} {why}")

    # The button lists the presets of the language's presets file, in order.
    for language in (None, "de"):
        command = [ebsim, "-C", data, "--list-presets"] + (["--lang", language] if language else [])
        listed = subprocess.run(command, check=True, capture_output=True, text=True).stdout
        names = [line.split()[0] for line in listed.splitlines()]
        open_and_wait(browser, page_url(page, {"lang": language} if language else {}))
        offered = browser.evaluate("[...document.querySelectorAll('#stars button')]"
                                   ".map((b) => b.dataset.preset)")
        check(failures, f"the presets offered ({language or 'en'})", offered == names and names,
              str(offered))

    # Only a program that waits for a command takes a preset.
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    type_keys(browser, "R")
    click_selector(browser, "#stars button[data-preset='algol']")
    said = message(browser)
    type_keys(browser, ".3\\r3")
    why = difference(native("R.3\\r3"), canvas_frame(browser))
    check(failures, "a preset chosen in an entry", said == "finish the entry or run first"
          and not why, f"{said!r} {why}")

    # Tab leaves the canvas for the buttons and links, in the command loop
    # and in an entry alike, whose keys stay theirs; a click on the canvas
    # gives it the keys back.
    tab = {"key": "Tab", "code": "Tab", "windowsVirtualKeyCode": 9}
    for keys in ("", "R"):
        open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
        type_keys(browser, keys)
        browser.press(tab)
        type_keys(browser, "3")
        focus = browser.evaluate("document.activeElement.tagName + ' ' + "
                                 "document.activeElement.textContent")
        unchanged = difference(native(keys), canvas_frame(browser))
        click_and_wait(browser, NO_BUTTON)
        type_keys(browser, "3")
        why = difference(native(keys + "3"), canvas_frame(browser))
        check(failures, f"Tab to the controls after {keys!r}", focus.startswith("BUTTON")
              and not unchanged and not why, f"focus {focus!r} {unchanged} {why}")

    # A table given during a paced run waits for the run's end and draws
    # nothing by itself; the next run draws its points. Runs of the same
    # values fold the points alike, so the picture is that of observations
    # given from the start.
    table = os.path.join(folder, "test-star.csv")
    observed_table(table)
    own = ["--observed", table]
    [_, (run, rms, points)] = native_fit(ebsim, data, "35", own, folder)
    for how in ("input", "drop"):
        open_and_wait(browser, page_url(page, {"run-seconds": "0.5"}))
        browser.press(key_events("3")[0][1])
        give_file(browser, table, how)
        said = wait_for_answer(browser)
        before = difference(native("3"), canvas_frame(browser))
        type_keys(browser, "5")
        why = difference(native("35", own), canvas_frame(browser))
        shown, fit = fit_shown(browser, run, rms, points)
        check(failures, f"a table given during a run ({how})",
              said == f"observations: Test Star, {points} points; press a colour to run"
              and not before and not why and shown, f"{said!r}, fit {fit!r} {before} {why}")

    # A star's button after a file of one's own keeps the file under the runs:
    # it types the star's values only, and says that its table is not loaded.
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    give_file(browser, table, "input")
    wait_for_answer(browser)
    click_selector(browser, "#stars button[data-preset='cm-dra']")
    said = browser.wait_for("window.ebsim.state === 'waiting' && (() => { const text = "
                            "document.getElementById('message').textContent; "
                            "return text.startsWith('the values of ') && text; })()")
    type_keys(browser, "3")
    why = difference(native("3", ["--preset", "cm-dra"] + own), canvas_frame(browser))
    fit = browser.evaluate("document.getElementById('fit').textContent")
    check(failures, "a star's button after a file keeps the file",
          said == "the values of cm-dra are typed; the observations of test-star.csv stay under "
          "the runs, not the table cm-dra" and fit.startswith("Test Star · run 1 · fit ")
          and not why, f"{said!r}, fit {fit!r} {why}")

    # A TESS light curve goes through the native program's own reader of FITS
    # files: the same points, the same picture and the same fit as
    # --observed FILE.fits. A page without CFITSIO says how to write it as a
    # table and runs on without observations.
    preset_only = ["--preset", "cm-dra"]
    tess = preset_only + ["--observed", TESS_FITS]
    if fits:
        [(run, rms, points)] = native_fit(ebsim, data, "3", tess, folder)
    for how in ("input", "drop"):
        open_and_wait(browser, page_url(page, {"run-seconds": "0", "preset": "cm-dra",
                                               "observed": "none"}))
        give_file(browser, TESS_FITS, how)
        said = wait_for_answer(browser)
        type_keys(browser, "3")
        if fits:
            why = difference(native("3", tess), canvas_frame(browser))
            shown, fit = fit_shown(browser, run, rms, points)
            ok = said.startswith("observations: ") and f", {points} points;" in said and shown
        else:
            why = difference(native("3", preset_only), canvas_frame(browser))
            fit = browser.evaluate("document.getElementById('fit').textContent")
            ok = "--export-observed OUT.csv" in said and fit == ""
        check(failures, f"a TESS FITS light curve ({how}, {'read' if fits else 'not read'})",
              ok and not why, f"{said!r}, fit {fit!r} {why}")

    # A file that cannot be used is told; the program runs on with the
    # observations it had. A FITS header with no table after it is refused
    # by the reader, or by the page that reads no FITS.
    cards = [b"SIMPLE  =                    T", b"BITPIX  =                    8",
             b"NAXIS   =                    0", b"END"]
    no_table = b"".join(card.ljust(80) for card in cards).ljust(2880)
    cases = [("a table without a flux column", "no-flux.csv", b"time,colour\n1,2\n", "input",
              "cannot use the observations 'no-flux.csv'"),
             ("a FITS file without a table", "curve.fits", no_table, "drop",
              "no light-curve table" if fits else "--export-observed OUT.csv"),
             ("bytes that are no text", "junk.dat", bytes(range(256)) * 8, "input",
              "cannot use the observations 'junk.dat'"),
             # Refused by its size, before it is read (a sparse file: no disk).
             ("a file of 1.5 GB", "huge.csv", 1536 * 1024 * 1024, "drop",
              "'huge.csv' is larger than 200 MiB"),
             ("a file of 2.5 GB", "huger.csv", 2560 * 1024 * 1024, "input",
              "'huger.csv' is larger than 200 MiB"),
             ("an epoch that is no time", "epoch.csv",
              b"# epoch: next Tuesday\ntime,flux\n1,1\n2,0.5\n3,1\n", "drop",
              "its '# epoch: next Tuesday' is no time"),
             ("a table in UTF-32", "wide.txt", b"\xff\xfe\0\0t\0\0\0", "input",
              "it is text in UTF-32 little-endian")]
    for name, file_name, contents, how, expected in cases:
        path = os.path.join(folder, file_name)
        with open(path, "wb") as bad:
            if isinstance(contents, int):
                bad.truncate(contents)
            else:
                bad.write(contents)
        open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
        give_file(browser, table, "input")
        wait_for_answer(browser)
        give_file(browser, path, how)
        said = wait_for_answer(browser)
        type_keys(browser, "3")
        why = difference(native("3", own), canvas_frame(browser))
        check(failures, f"{name} ({how})", expected in said and not why, f"{said!r} {why}")
        if isinstance(contents, int):
            os.remove(path)

    # Files the reader takes as they come: a spreadsheet's "Unicode text",
    # magnitudes with the marks of no data among them (left out and
    # counted), an epoch with its scale, a FITS file compressed with gzip.
    rows = "time\tflux\r\n1\t1\r\n2\t0,5\r\n3\t1\r\n"
    read = [("a table in UTF-16", "unicode.txt",
             b"\xff\xfe" + ("# object: V\u00e9ga\r\n" + rows).encode("utf-16-le"),
             "observations: V\u00e9ga, 3 points;"),
            ("magnitudes that mark no data", "nodata.csv",
             b"JD,mag\n1,12\n2,99.999\n3,12.5\n4,-99\n5,12\n6,99.99\n",
             "3 points; press a colour to run; 3 rows whose magnitude is 99 or beyond"),
            ("an epoch with its scale", "scaled.csv",
             b"# epoch: 2459001,868 BJD\n# timescale: BTJD\ntime,flux\n2001.5,1\n2001.868,0.5\n"
             b"2002.2,1\n", "the table's epoch 2459001,868 BJD is taken as 2001.868 in BTJD")]
    if fits:
        with open(TESS_FITS, "rb") as light_curve:
            read.append(("a FITS file compressed with gzip", "curve.fits.gz",
                         gzip.compress(light_curve.read()), "observations: TIC 199574208, "))
    for name, file_name, contents, expected in read:
        path = os.path.join(folder, file_name)
        with open(path, "wb") as odd:
            odd.write(contents)
        open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
        give_file(browser, path, "input")
        said = wait_for_answer(browser)
        check(failures, f"{name} (read)", expected in said, repr(said))

    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": 640, "height": 480, "deviceScaleFactor": 1, "mobile": False})


COLUMNS_OFFERED = """(() => {
  const select = (id) => {
    const s = document.getElementById(id);
    return [s.value, [...s.options].map((o) => o.textContent), s.labels.length];
  };
  return { shown: !document.getElementById('columns').hidden,
           bandShown: !document.getElementById('band-choice').hidden,
           time: select('column-time'), flux: select('column-flux'),
           error: select('column-error'), band: select('column-band') };
})()"""


def chosen_of(offered):
    """What the columns' form shows chosen, for a check's words."""
    return {k: offered[k][0] for k in ("time", "flux", "error", "band")}


def choose(browser, select, value):
    """Chooses the option `value` of the select of the columns' form, as a
    person does; gives the page's answer."""
    browser.evaluate(f"""(() => {{ const s = document.getElementById('{select}');
        s.value = '{value}'; s.dispatchEvent(new Event('change')); }})()""")
    return wait_for_answer(browser)


def column_checks(browser, page, ebsim, data, folder, failures):
    """The choice of columns and band after a file is given: offered with the
    reader's own choice, each change read as --columns and --band read it; a
    file whose columns the reader cannot choose loads once they are chosen."""
    def native(keys, extra=()):
        return native_frame(ebsim, data, keys, None, folder, extra)

    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": 1400, "height": 1000, "deviceScaleFactor": 1, "mobile": False})

    # School photometry: the reader's BJD_TDB, rel_flux_T1 and its error
    # shown chosen, no band; other columns chosen one after the other give
    # the picture and fit of --columns with their names.
    school = ["--observed", SCHOOL_PHOTOMETRY]
    chosen = school + ["--columns", "HJD_UTC,rel_flux_C2,rel_flux_err_C2"]
    [(run, rms, points)] = native_fit(ebsim, data, "3", chosen, folder)
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    give_file(browser, SCHOOL_PHOTOMETRY, "input")
    said = wait_for_answer(browser)
    offered = browser.evaluate(COLUMNS_OFFERED)
    own = offered["time"][1][7] == "BJD_TDB" and offered["flux"][1][16] == "rel_flux_T1" and \
        [offered[k][0] for k in ("time", "flux", "error")] == ["8", "17", "18"] and \
        offered["error"][1][0] == "none" and len(offered["time"][1]) == 31 and \
        offered["shown"] and not offered["bandShown"] and \
        all(offered[k][2] == 1 for k in ("time", "flux", "error", "band"))
    answers = [choose(browser, "column-time", "7"), choose(browser, "column-flux", "23"),
               choose(browser, "column-error", "24")]
    type_keys(browser, "3")
    why = difference(native("3", chosen), canvas_frame(browser))
    shown, fit = fit_shown(browser, run, rms, points)
    type_keys(browser, "v")
    screen = difference(native("3v", chosen), canvas_frame(browser))
    check(failures, "school photometry: its columns offered, others chosen",
          said.startswith("observations: ") and own and
          all(a.startswith("observations: ") for a in answers) and not why and shown
          and not screen, f"{said!r} {chosen_of(offered)} {answers}, fit {fit!r} {why} {screen}")

    # An observer database, dropped: its bands offered, V (of most rows)
    # chosen; the band Vis. and another magnitude column read as --band and
    # --columns read them.
    database = ["--observed", OBSERVER_DATABASE]
    chosen = database + ["--band", "Vis.", "--columns", "JD,Cmag,Uncertainty"]
    [(run, rms, points)] = native_fit(ebsim, data, "3", chosen, folder)
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    give_file(browser, OBSERVER_DATABASE, "drop")
    wait_for_answer(browser)
    offered = browser.evaluate(COLUMNS_OFFERED)
    own = offered["bandShown"] and offered["band"][:2] == ["V", ["V", "Vis."]] and \
        [offered[k][0] for k in ("time", "flux", "error")] == ["1", "2", "3"]
    answers = [choose(browser, "column-band", "Vis."), choose(browser, "column-flux", "15")]
    type_keys(browser, "3v")
    why = difference(native("3v", chosen), canvas_frame(browser))
    check(failures, "an observer database: its bands offered, another band and column chosen",
          own and all(a.startswith("observations: ") for a in answers) and
          f", {points} points;" in answers[-1] and not why, f"{chosen_of(offered)} {answers} {why}")

    # A table whose columns the reader cannot choose: it is not loaded, the
    # form offers its columns with none chosen, and once the time and the
    # flux are chosen it loads as with --columns. A column chosen twice is
    # refused and the observations stay as they were.
    table = os.path.join(folder, "own-names.csv")
    observed_table(table)
    with open(table) as named:
        renamed = named.read().replace("time,flux", "hours,counts")
    with open(table, "w") as named:
        named.write(renamed)
    chosen = ["--observed", table, "--columns", "hours,counts"]
    [(run, rms, points)] = native_fit(ebsim, data, "3", chosen, folder)
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    give_file(browser, table, "input")
    refused = wait_for_answer(browser)
    offered = browser.evaluate(COLUMNS_OFFERED)
    none_chosen = offered["shown"] and offered["time"][:2] == ["", ["(choose)", "hours", "counts"]] \
        and offered["flux"][0] == "" and offered["error"][0] == ""
    half = choose(browser, "column-time", "1")
    twice = choose(browser, "column-flux", "1")
    loaded = choose(browser, "column-flux", "2")
    type_keys(browser, "3")
    why = difference(native("3", chosen), canvas_frame(browser))
    shown, fit = fit_shown(browser, run, rms, points)
    check(failures, "a table whose columns are chosen on the page",
          "no time column" in refused and none_chosen and half.startswith("choose a time column")
          and "cannot be used" in twice and loaded.startswith("observations: Test Star")
          and not why and shown, f"{refused!r} {chosen_of(offered)} {half!r} {twice!r} {loaded!r}, "
          f"fit {fit!r} {why}")

    # The form's texts in the page's language; a preset's table laid under
    # the runs takes the form of a file not loaded away.
    open_and_wait(browser, page_url(page, {"run-seconds": "0", "lang": "de"}))
    give_file(browser, SCHOOL_PHOTOMETRY, "input")
    wait_for_answer(browser)
    german = browser.evaluate(COLUMNS_OFFERED)["error"][1][0]
    labels = browser.evaluate("[...document.querySelectorAll('#columns label')]"
                              ".map((l) => l.querySelector('span').textContent)")
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    give_file(browser, table, "input")
    wait_for_answer(browser)
    offered = browser.evaluate(COLUMNS_OFFERED)["shown"]
    click_selector(browser, "#stars button[data-preset='cm-dra']")
    wait_for_answer(browser)
    gone = offered and not browser.evaluate(COLUMNS_OFFERED)["shown"]
    check(failures, "the columns' form in German, and none without a file",
          german == "keine" and labels[:2] == ["Zeit", "Fluss"] and gone, f"{german!r} {labels}")

    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": 640, "height": 480, "deviceScaleFactor": 1, "mobile": False})


def browser_cpu_seconds(browser):
    """The processor time so far of this browser, all its processes (its
    renderers are forked by a zygote and cannot be told apart by name)."""
    processes = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            stat = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        ticks = int(stat[11]) + int(stat[12])
        processes[int(pid)] = (int(stat[1]), ticks)

    def descends(pid):
        while pid in processes and pid != browser.process.pid:
            pid = processes[pid][0]
        return pid == browser.process.pid

    ticks = sum(t for pid, (_, t) in processes.items() if descends(pid))
    return ticks / os.sysconf("SC_CLK_TCK")


def measure(browser, page):
    """Figures for the notes, not checks: first frame, a run, an idle page."""
    times = []
    for _ in range(5):
        begin = time.monotonic()
        open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
        times.append(time.monotonic() - begin)
    print(f"figure: navigation to the first frame {min(times) * 1000:.0f} ms (best of 5), "
          f"median {sorted(times)[2] * 1000:.0f} ms")
    browser.call("Performance.enable")

    def metric(name):
        metrics = browser.call("Performance.getMetrics")["metrics"]
        return {m["name"]: m["value"] for m in metrics}[name]

    # An idle page: after a run (no tone), waiting for a key.
    open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
    type_keys(browser, "3")
    time.sleep(1)
    before_task, before_cpu = metric("TaskDuration"), browser_cpu_seconds(browser)
    time.sleep(10)
    task, cpu = metric("TaskDuration") - before_task, browser_cpu_seconds(browser) - before_cpu
    browser.navigate("about:blank")
    time.sleep(1)
    before_blank = browser_cpu_seconds(browser)
    time.sleep(10)
    blank = browser_cpu_seconds(browser) - before_blank
    print(f"figure: an idle page over 10 s: main-thread tasks {task * 1000:.1f} ms, "
          f"browser processor time {cpu * 1000:.0f} ms ({cpu / 10 * 100:.2f} % of a core); "
          f"the same browser on about:blank {blank * 1000:.0f} ms")

    # Wall time from the key to the page waiting again, run-seconds=0: the
    # run's computing, one frame at its end and a yield to the browser per
    # frame. The DevTools script time does not count the WebAssembly.
    for q, repeats in (("50", 10), ("5000", 3)):
        open_and_wait(browser, page_url(page, {"run-seconds": "0"}))
        type_keys(browser, f"q{q}\\r")
        runs = []
        cpu_before = browser_cpu_seconds(browser)
        for _ in range(repeats):
            begin = time.monotonic()
            type_keys(browser, "3")
            runs.append(time.monotonic() - begin)
            type_keys(browser, "c")
        cpu = browser_cpu_seconds(browser) - cpu_before
        print(f"figure: a run at q={q}, run-seconds=0, key to waiting again: best "
              f"{min(runs) * 1000:.1f} ms, median {sorted(runs)[len(runs) // 2] * 1000:.1f} ms "
              f"(browser processor time for {repeats} runs and clears {cpu * 1000:.0f} ms)")


if __name__ == "__main__":
    sys.exit(main())
