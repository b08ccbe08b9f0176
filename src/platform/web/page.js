// The page around the program (given to the compiler as --pre-js): the
// canvas, the keys and clicks, the tone, the address's parameters, the links
// and buttons below the canvas, the files given to the program and the state
// that window.ebsim shows. The program calls in through the functions of
// ebsimPage; the one call the other way, the picture's encoder, never waits,
// so it may run while the program sleeps.
var ebsimPage = (function () {
  "use strict";
  const kWidth = 640;
  const kHeight = 480;

  const shown = { state: "loading", exitStatus: null };
  window.ebsim = shown;

  let canvas = null;
  let context = null;
  let image = null;
  let rgba = null;                   // the image's pixels, one word each
  const palette = new Uint32Array(16);
  let framePointer = 0;              // the surface in the program's memory
  let frameDirty = false;
  let frameRequested = false;
  let frameWaiters = [];             // resolved once the surface is drawn

  const keys = [];                   // typed (or clicked) and not yet read, oldest first
  let keyWaiter = null;              // { wake, forRequest } while the program waits
  let commandWaiting = false;        // the program waits in its command loop

  // What the page asks of the program besides keys, oldest first: files of
  // observations and presets chosen, as { kind, name (UTF-8 bytes), bytes }.
  // The program takes them between commands (web_platform.cpp numbers the
  // kinds alike).
  const kObservationsRequest = 1;
  const kPresetRequest = 2;
  const kMostRequestBytes = 0x7fffffff;   // sizes reach the program as an int
  const requests = [];

  let audio = null;
  let tonesEnd = 0;                  // audio time at which the last tone ends
  let oscillators = [];
  let quietTimer = null;             // suspends the sound once the last tone has ended

  // The sound is suspended while no tone plays: a running AudioContext keeps
  // the browser busy even when it plays nothing.
  function suspendWhenQuiet() {
    if (quietTimer !== null) clearTimeout(quietTimer);
    const left = audio === null ? 0 : tonesEnd - audio.currentTime;
    quietTimer = setTimeout(() => {
      quietTimer = null;
      if (audio !== null && oscillators.length === 0) audio.suspend();
      else suspendWhenQuiet();
    }, Math.max(0, left * 1000) + 200);
  }

  // Code 0 and these PC scan codes, plain and with Shift, for the keys that
  // give no character. F5, F11 and F12 stay the browser's.
  const kExtended = {
    F1: [59, 84], F2: [60, 85], F3: [61, 86], F4: [62, 87], F6: [64, 89],
    F7: [65, 90], F8: [66, 91], F9: [67, 92], F10: [68, 93],
    Home: [71, 71], ArrowUp: [72, 72], PageUp: [73, 73], ArrowLeft: [75, 75],
    ArrowRight: [77, 77], End: [79, 79], ArrowDown: [80, 80], PageDown: [81, 81],
    Insert: [82, 82], Delete: [83, 83],
  };
  const kControl = { Enter: 13, Backspace: 8, Escape: 27, Tab: 9 };
  // A click at surface pixel (x, y) is the key kClickKey + y * kClickRow + x,
  // above every code point (web_platform.cpp reads it so).
  const kClickKey = 1 << 24;
  const kClickRow = 1024;

  // A key event as the program's key: a code point (>= 0), minus the scan
  // code of an extended key, or null for a key the program does not take.
  function keyOf(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return null;
    const name = event.key;
    if (name in kControl) return event.shiftKey && name === "Tab" ? -15 : kControl[name];
    if (name in kExtended) return -kExtended[name][event.shiftKey ? 1 : 0];
    if ([...name].length === 1) return name.codePointAt(0);
    return null;
  }

  let ended = false;                 // the program has ended and waits for a key to start again

  function setState(state, exitStatus) {
    shown.exitStatus = state === "ended" ? exitStatus : null;
    shown.state = state;
  }

  // The program's own change of state. "ended" shows once the surface that
  // says so is drawn.
  function setProgramState(state, exitStatus) {
    ended = state === "ended";
    if (ended && frameDirty) frameWaiters.push(() => { if (ended) setState(state, exitStatus); });
    else setState(state, exitStatus);
  }

  // A control below the canvas keeps the keys typed while it has the focus.
  function isControl(element) {
    return element instanceof Element && element !== canvas &&
        element.closest("a, button, input, select, label") !== null;
  }

  function onKeyDown(event) {
    if (isControl(event.target)) return;
    // Tab is no command: in the command loop, with nothing typed ahead, it
    // moves the focus on to the links and buttons as elsewhere; in an entry
    // it is typed.
    if (event.key === "Tab" && !event.ctrlKey && !event.altKey && !event.metaKey &&
        commandWaiting && keys.length === 0) return;
    const key = keyOf(event);
    if (key === null) return;
    event.preventDefault();
    pushKey(key);
  }

  // A left click or a tap on the canvas, at the surface pixel under it (the
  // canvas is scaled by CSS); it also gives the canvas the focus back.
  function onPointerDown(event) {
    canvas.focus();
    if (event.button !== 0) return;
    const rect = canvas.getBoundingClientRect();
    if (rect.width <= 0 || rect.height <= 0) return;
    const x = Math.floor((event.clientX - rect.left) * kWidth / rect.width);
    const y = Math.floor((event.clientY - rect.top) * kHeight / rect.height);
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
    event.preventDefault();
    pushKey(kClickKey + y * kClickRow + x);
  }

  function pushKey(key) {
    // A key press or a click is the gesture after which the browser lets the
    // page sound; the sound stays off until a tone comes, so that a silent
    // page costs nothing.
    if (audio === null && window.AudioContext) {
      audio = new AudioContext();
      audio.suspend();
    }
    keys.push(key);
    wake(false);
  }

  // Wakes the waiting program for a key, or for a request when it waits in
  // its command loop.
  function wake(forRequest) {
    if (keyWaiter === null || (forRequest && !keyWaiter.forRequest)) return;
    const waiter = keyWaiter;
    keyWaiter = null;
    commandWaiting = false;
    if (shown.state === "waiting") setState("busy");
    waiter.wake();
  }

  function pushRequest(kind, name, bytes) {
    requests.push({ kind: kind, name: new TextEncoder().encode(name), bytes: bytes });
    wake(true);
  }

  function setMessage(text) {
    document.getElementById("message").textContent = text;
  }

  // A file given by the button or dropped on the page goes to the program
  // whole; the program reads it and says what it makes of it.
  function giveFile(file) {
    if (!file) return;
    if (file.size > kMostRequestBytes) {
      setMessage("the file '" + file.name + "' is too large for the page");
      return;
    }
    setMessage("loading " + file.name + " ...");
    file.arrayBuffer().then(
        (buffer) => pushRequest(kObservationsRequest, file.name, new Uint8Array(buffer)),
        (error) => setMessage("cannot read the file '" + file.name + "': " + error.message));
  }

  // The chosen preset's keys are typed by the program, through its key queue,
  // only where the keyboard would type them as commands.
  function typePreset() {
    const name = document.getElementById("preset").value;
    canvas.focus();
    if (name === "") return;
    if (shown.state !== "waiting" || !commandWaiting) {
      setMessage("finish the entry or run first");
      return;
    }
    pushRequest(kPresetRequest, name, new Uint8Array(0));
  }

  function hasFiles(event) {
    return event.dataTransfer !== null && Array.from(event.dataTransfer.types).includes("Files");
  }

  function acceptDrops() {
    let inside = 0;                  // dragenter and dragleave come for every element crossed
    document.addEventListener("dragenter", (event) => {
      if (!hasFiles(event)) return;
      ++inside;
      document.body.classList.add("dropping");
    });
    document.addEventListener("dragleave", (event) => {
      if (!hasFiles(event)) return;
      inside = Math.max(0, inside - 1);
      if (inside === 0) document.body.classList.remove("dropping");
    });
    document.addEventListener("dragover", (event) => {
      if (!hasFiles(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
    });
    document.addEventListener("drop", (event) => {
      if (!hasFiles(event)) return;
      event.preventDefault();
      inside = 0;
      document.body.classList.remove("dropping");
      giveFile(event.dataTransfer.files[0]);
      canvas.focus();
    });
  }

  function draw() {
    frameRequested = false;
    if (frameDirty && context !== null) {
      const pixels = HEAPU8.subarray(framePointer, framePointer + kWidth * kHeight);
      for (let k = 0; k < pixels.length; ++k) rgba[k] = palette[pixels[k] & 15];
      context.putImageData(image, 0, 0);
      frameDirty = false;
    }
    const waiters = frameWaiters;
    frameWaiters = [];
    for (const resolve of waiters) resolve();
  }

  // The largest whole scale that fits the browser's window beside what is
  // below the canvas, at least 1.
  function fitCanvas() {
    const below = document.getElementById("below").offsetHeight;
    const scale = Math.max(1, Math.floor(Math.min(window.innerWidth / kWidth,
                                                  (window.innerHeight - below) / kHeight)));
    canvas.style.width = kWidth * scale + "px";
    canvas.style.height = kHeight * scale + "px";
  }

  // The waits of sleep(0), ended in order by the messages of yieldChannel.
  const yields = [];
  const yieldChannel = new MessageChannel();
  yieldChannel.port1.onmessage = () => yields.shift()();
  let runsParts = [];                // the table of runs as the program writes it out
  let linkUrls = {};                 // the object URL each link holds, by its id

  // Points the link at a file of the byte arrays `parts` as they are now, to
  // be saved under `name`.
  function offer(link, parts, type, name) {
    if (linkUrls[link.id]) URL.revokeObjectURL(linkUrls[link.id]);
    linkUrls[link.id] = URL.createObjectURL(new Blob(parts, { type: type }));
    link.href = linkUrls[link.id];
    link.download = name;
  }

  // The runs as the program has them now, written out only when asked for.
  function saveRuns(link) {
    runsParts = [];
    if (Module["_ebsim_write_runs"]) Module["_ebsim_write_runs"]();
    offer(link, runsParts, "text/csv", "ebsim-runs.csv");
    runsParts = [];
    return true;
  }

  // The surface as the PNG file of the screenshot, named as the window names
  // its pictures (ebsim-YYYYMMDD-HHMMSS.png, local time).
  function savePicture(link) {
    if (framePointer === 0) return false;
    const pointer = Module["_ebsim_picture"](framePointer);
    const bytes = HEAPU8.slice(pointer, pointer + Module["_ebsim_picture_size"]());
    const now = new Date();
    const two = (n) => String(n).padStart(2, "0");
    const name = "ebsim-" + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) +
        "-" + two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) + ".png";
    offer(link, [bytes], "image/png", name);
    return true;
  }

  function offerOnClick(link, save) {
    link.addEventListener("mousedown", (event) => event.preventDefault());
    link.addEventListener("click", (event) => {
      if (!save(link)) event.preventDefault();
      canvas.focus();
    });
  }

  function start() {
    canvas = document.getElementById("screen");
    context = canvas.getContext("2d");
    image = context.createImageData(kWidth, kHeight);
    rgba = new Uint32Array(image.data.buffer);
    fitCanvas();
    window.addEventListener("resize", fitCanvas);
    // A message of several lines, or controls that wrap, leave the canvas less room.
    if (window.ResizeObserver) new ResizeObserver(fitCanvas).observe(document.getElementById("below"));
    window.addEventListener("keydown", onKeyDown);
    canvas.addEventListener("pointerdown", onPointerDown);
    // A link never keeps the focus: the keys stay the canvas's.
    offerOnClick(document.getElementById("runs"), saveRuns);
    offerOnClick(document.getElementById("picture"), savePicture);
    const fileInput = document.getElementById("observed-file");
    document.getElementById("load").addEventListener("click", () => fileInput.click());
    fileInput.addEventListener("change", () => {
      giveFile(fileInput.files[0]);
      fileInput.value = "";          // the same file may be given again
      canvas.focus();
    });
    document.getElementById("type-preset").addEventListener("click", typePreset);
    acceptDrops();
    canvas.focus();
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();

  // A fault of the program itself (the runtime aborts) still ends in words
  // on the canvas, never in a frozen picture.
  Module["onAbort"] = function (what) {
    if (context !== null) {
      context.fillStyle = "#000";
      context.fillRect(0, 0, kWidth, kHeight);
      context.fillStyle = "#aaa";
      context.font = "16px monospace";
      context.fillText("ebsim: internal fault: " + what, 8, 24);
    }
    ended = true;
    setState("ended", 70);
  };

  return {
    setPalette(rgb) {
      // ImageData words are bytes R, G, B, A in memory order.
      const bytes = new Uint8Array(palette.buffer);
      for (let k = 0; k < 16; ++k) {
        bytes.set([rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], 255], 4 * k);
      }
    },
    present(pointer) {
      framePointer = pointer;
      frameDirty = true;
      if (!frameRequested) {
        frameRequested = true;
        requestAnimationFrame(draw);
      }
    },
    takeKey() {
      return keys.length > 0 ? keys.shift() : -1;
    },
    // The next key; the surface handed over is drawn before the page counts
    // as waiting. With `forRequest` (the command loop) a request wakes the
    // program too, and -1 then says that no key came.
    async waitKey(forRequest) {
      const ready = () => keys.length > 0 || (forRequest && requests.length > 0);
      if (!ready() && frameDirty) await new Promise((resolve) => frameWaiters.push(resolve));
      if (!ready()) {
        await new Promise((resolve) => {
          keyWaiter = { wake: resolve, forRequest: forRequest };
          commandWaiting = forRequest;
          if (!ended) setState("waiting");
        });
      }
      return keys.length > 0 ? keys.shift() : -1;
    },
    // The oldest request's kind, 0 for none; the size in bytes of its name
    // (part 0) or its contents (part 1); and the request, copied into the
    // program's memory at the two addresses (none for an address 0) and taken.
    requestKind() {
      return requests.length > 0 ? requests[0].kind : 0;
    },
    requestSize(part) {
      if (requests.length === 0) return 0;
      return part === 0 ? requests[0].name.length : requests[0].bytes.length;
    },
    takeRequest(namePointer, bytesPointer) {
      const request = requests.shift();
      if (request === undefined) return;
      if (namePointer !== 0) HEAPU8.set(request.name, namePointer);
      if (bytesPointer !== 0) HEAPU8.set(request.bytes, bytesPointer);
    },
    setMessage: setMessage,
    setFit(text) {
      document.getElementById("fit").textContent = text;
    },
    clearPresets() {
      document.getElementById("preset").replaceChildren();
    },
    addPreset(name, description) {
      const option = document.createElement("option");
      option.value = name;
      option.textContent = name + ": " + description;
      document.getElementById("preset").append(option);
    },
    sleep(ms) {
      if (ms > 0) return new Promise((resolve) => setTimeout(resolve, ms));
      // Only back to the browser, once per frame of a run: a message comes
      // back at once, where a timer of 0 waits some milliseconds.
      return new Promise((resolve) => {
        yields.push(resolve);
        yieldChannel.port2.postMessage(0);
      });
    },
    tone(frequency, seconds) {
      if (audio === null) return;
      if (audio.state === "suspended") audio.resume();
      const begin = Math.max(audio.currentTime, tonesEnd);
      const oscillator = audio.createOscillator();
      const gain = audio.createGain();
      oscillator.type = "square";
      oscillator.frequency.value = frequency;
      gain.gain.value = 0.1;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start(begin);
      oscillator.stop(begin + seconds);
      oscillator.onended = () => { oscillators = oscillators.filter((o) => o !== oscillator); };
      oscillators.push(oscillator);
      tonesEnd = begin + seconds;
      suspendWhenQuiet();
    },
    silence() {
      for (const oscillator of oscillators) oscillator.stop();
      oscillators = [];
      tonesEnd = 0;
      if (audio !== null) suspendWhenQuiet();
    },
    tonesLeftMs() {
      return audio === null ? 0 : Math.max(0, (tonesEnd - audio.currentTime) * 1000);
    },
    setState: setProgramState,
    addRunsPart(bytes) {
      runsParts.push(bytes);
    },
    parameter(name) {
      const value = new URLSearchParams(window.location.search).get(name);
      return value === null ? "" : value;
    },
  };
})();
