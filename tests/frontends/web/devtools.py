"""A headless Chromium driven through the DevTools protocol over a pipe.

Chromium reads commands from file descriptor 3 and writes answers and events
to descriptor 4, each message JSON ended by a NUL byte."""

import json
import os
import shutil
import subprocess
import tempfile
import time

CHROMIUM_FLAGS = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--remote-debugging-pipe", "--allow-file-access-from-files",
    "--autoplay-policy=no-user-gesture-required",
    # An English browser whatever the machine's locale: the page starts in
    # the browser's language, and the checks that set none expect English.
    "--lang=en-US", "--accept-lang=en-US",
]


class DevToolsError(Exception):
    pass


class Browser:
    def __init__(self, binary=None):
        binary = binary or shutil.which("chromium") or shutil.which("chromium-browser")
        if binary is None:
            raise DevToolsError("no chromium found")
        self.profile = tempfile.mkdtemp(prefix="ebsim-chromium-")
        flags = list(CHROMIUM_FLAGS) + ["--user-data-dir=" + self.profile]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # The browser's ends become its descriptors 3 and 4.
        def child_fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)
        self.process = subprocess.Popen(
            [binary] + flags + ["about:blank"], preexec_fn=child_fds, pass_fds=(3, 4),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._buffer = b""
        self.events = []
        self.session = None

    def close(self):
        try:
            self.call("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self):
        while b"\0" not in self._buffer:
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise DevToolsError("the browser closed its pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session is not None:
            message["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._read_message()
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise DevToolsError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            self.events.append(answer)

    def open_page(self):
        """Attaches to a new tab; later calls go to its page."""
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.call("Target.attachToTarget",
                             {"targetId": target["targetId"], "flatten": True}, session=False)
        self.session = attached["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": await_promise})
        if "exceptionDetails" in result:
            raise DevToolsError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=30.0):
        """Polls until the expression is true; gives its last value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise DevToolsError(f"timed out waiting for {expression}")
            time.sleep(0.005)

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})

    def press(self, key):
        """One key as the keyboard gives it: keydown (with its text), keyup."""
        params = dict(key)
        params["type"] = "keyDown" if "text" in key else "rawKeyDown"
        self.call("Input.dispatchKeyEvent", params)
        up = {k: v for k, v in key.items() if k != "text"}
        up["type"] = "keyUp"
        self.call("Input.dispatchKeyEvent", up)
