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

  // The stages of the page's start, each marked once for the performance
  // timeline (bench/page_cost.py prints them; unpack.js marks the first).
  const marked = new Set();
  function stage(name) {
    if (marked.has(name) || typeof performance === "undefined" || !performance.mark) return;
    marked.add(name);
    performance.mark("ebsim:" + name);
  }

  let canvas = null;
  let context = null;
  let image = null;                  // on the program's memory (ebsim_rgba's pixels)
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
  const kColumnsRequest = 3;
  const kMostRequestBytes = 0x7fffffff;   // sizes reach the program as an int
  // The largest file of observations the program's reader takes: a larger
  // one is refused by its size, before a byte of it is read.
  const kMostObservedBytes = 200 * 1024 * 1024;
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

  // What the program reads keys for (web_platform.h numbers them alike): the
  // page shows the keypad in an entry, the help's keys in the help.
  const kEntry = 0, kCommand = 1, kHelp = 2;  // 3: ended, which the page knows by its state
  let wait = kCommand;
  let closingHelp = false;           // "close": the help's pages are turned to its end

  // The page's own texts, by name: those of the language chosen over those
  // of the default language (data/page-en.txt, DATA/LANG/page.txt).
  let texts = {};
  function parseTexts(file) {
    const found = {};
    for (const line of file.split(/\r?\n/)) {
      if (/^\s*(#|$)/.test(line)) continue;
      const at = line.indexOf("=");
      if (at > 0) found[line.slice(0, at).trim()] = line.slice(at + 1).trim();
    }
    return found;
  }
  // The text `name` with {1}, {2}, ... filled in; the name itself when the
  // texts lack it.
  function text(name, ...values) {
    const template = name in texts ? texts[name] : name;
    return template.replace(/\{(\d)\}/g, (whole, k) => String(values[k - 1] ?? whole));
  }

  // The rest of the page, held back while the first picture is laid out and
  // painted (shell.html), comes in the frame after it, or as soon as the
  // program ends without one. Until then the page still counts as loading:
  // a script that sees it waiting finds every control in place.
  let sideComing = false;
  let sideShownNow = null;
  const sideShown = new Promise((resolve) => { sideShownNow = resolve; });
  function showSide() {
    if (sideComing) return;
    sideComing = true;
    setTimeout(() => {
      document.body.classList.remove("starting");
      sideShownNow();
    }, 0);
  }
  function sideHeld() {
    return document.body.classList.contains("starting");
  }

  // States set while the side is held back follow it, in their order.
  function setState(state, exitStatus) {
    if (sideHeld()) {
      if (state === "ended") showSide();
      sideShown.then(() => setState(state, exitStatus));
      return;
    }
    shown.exitStatus = state === "ended" ? exitStatus : null;
    shown.state = state;
  }

  // The program's own change of state. "ended" shows once the surface that
  // says so is drawn.
  function setProgramState(state, exitStatus) {
    if (state === "ended") restarting = true;
    if (ended !== (state === "ended")) {
      ended = state === "ended";
      showWait();
    }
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
    // Tab moves the focus on to the keypad, links and buttons as elsewhere,
    // so that the keyboard never stays caught in the picture.
    if (event.key === "Tab") return;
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
    // In the help a tap turns the page, as a key does.
    pushKey(wait === kHelp && !ended ? 32 : kClickKey + y * kClickRow + x);
  }

  function pushKey(key) {
    // A key press or a click is the gesture after which the browser lets the
    // page sound; the sound stays off until a tone comes, so that a silent
    // page costs nothing.
    if (audio === null && window.AudioContext) {
      audio = new AudioContext();
      audio.suspend();
    }
    record(key);
    keys.push(key);
    wake(false);
  }

  // The keys of this program so far, as a key script (the escapes of
  // --keys), for the link to the experiment; the preset and the shipped
  // table it started with; the table under the runs now.
  const experiment = { preset: "", keys: "", observed: "", file: "" };
  let restarting = false;            // the next key starts an ended program again

  function scriptOf(key) {
    const hex = (n) => "\\x" + n.toString(16).padStart(2, "0");
    if (key >= kClickKey) {
      const at = key - kClickKey;
      return "\\m" + (at % kClickRow) + "," + Math.floor(at / kClickRow) + ";";
    }
    if (key < 0) return "\\x00" + hex(-key);
    const named = { 13: "\\r", 8: "\\b", 27: "\\e", 92: "\\\\" };
    if (key in named) return named[key];
    if (key < 0x20 || key === 0x7f) return hex(key);
    // The key script is bytes: beyond ASCII a key has no place in it.
    return key < 0x7f ? String.fromCodePoint(key) : "";
  }

  function record(key) {
    if (restarting) {
      // The key that starts the program again is no key of the new program.
      restarting = false;
      experiment.preset = "";
      experiment.keys = "";
      return;
    }
    experiment.keys += scriptOf(key);
  }

  // The address of this page that repeats the experiment: the language and
  // pace of this page, the start's preset, every key typed, the table.
  function experimentLink() {
    const address = new URL(window.location.href);
    const query = new URLSearchParams();
    for (const name of ["lang", "run-seconds", "scale", "band"]) {
      const value = address.searchParams.get(name);
      if (value !== null && value !== "" && !(name in badParameters)) query.set(name, value);
    }
    if (experiment.preset !== "") query.set("preset", experiment.preset);
    // A preset alone brings its table: none under the runs now says so.
    if (experiment.observed !== "") query.set("observed", experiment.observed);
    else if (experiment.preset !== "") query.set("observed", "none");
    if (experiment.keys !== "") query.set("keys", experiment.keys);
    address.search = query.toString();
    address.hash = "";
    return address.href;
  }

  function copyLink() {
    const field = document.getElementById("link");
    field.value = experimentLink();
    field.hidden = false;
    field.focus();
    field.select();
    let said = experiment.file !== "" ? text("link-without-file", experiment.file) + " " : "";
    const shown = () => setMessage(said + text("link-shown"));
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(field.value).then(
          () => setMessage(said + text("link-copied")), shown);
    } else {
      shown();
    }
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
    if (file.size > Math.min(kMostObservedBytes, kMostRequestBytes)) {
      setMessage(text("too-large", file.name, "200 MiB"));
      return;
    }
    setMessage(text("loading", file.name));
    file.arrayBuffer().then(
        (buffer) => pushRequest(kObservationsRequest, file.name, new Uint8Array(buffer)),
        (error) => setMessage(text("cannot-read", file.name, error.message)));
  }

  // The columns and bands of the file given last, for the program to read it
  // again with those chosen (offerColumns): its name, or "" when none is offered.
  let columnsFile = "";
  const kColumnSelects = ["column-time", "column-flux", "column-error"];

  // Fills the choice of columns: each column by its number, named by its
  // name (an unnamed one by its number); time and flux ask for a choice
  // where the reader made none, the error may be none. The band is offered
  // only for a file with bands. No columns: no choice.
  function offerColumns(file, columns, bands, chosen, band) {
    const form = document.getElementById("columns");
    if (columns.length === 0) {
      if (form.contains(document.activeElement) && canvas !== null) canvas.focus();
      form.hidden = true;
      columnsFile = "";
      return;
    }
    columnsFile = file;
    const option = (value, label, textName) => {
      const made = document.createElement("option");
      made.value = value;
      made.textContent = textName ? text(textName) : label;
      if (textName) made.dataset.text = textName;
      return made;
    };
    kColumnSelects.forEach((id, k) => {
      const select = document.getElementById(id);
      select.replaceChildren();
      if (k === 2) select.append(option("", "", "column-none"));
      else if (chosen[k] === "") select.append(option("", "", "column-choose"));
      columns.forEach((name, at) => select.append(option(String(at + 1), name || "(" + (at + 1) + ")")));
      select.value = chosen[k] || "";
    });
    const bandSelect = document.getElementById("column-band");
    bandSelect.replaceChildren(...bands.map((name) => option(name, name)));
    bandSelect.value = band;
    document.getElementById("band-choice").hidden = bands.length === 0;
    form.hidden = false;
  }

  // The file read again with the columns and band chosen; time and flux
  // must be chosen first.
  function chooseColumns() {
    const [time, flux, error] = kColumnSelects.map((id) => document.getElementById(id).value);
    if (time === "" || flux === "") {
      setMessage(text("choose-columns"));
      return;
    }
    const band = document.getElementById("band-choice").hidden
        ? "" : document.getElementById("column-band").value;
    setMessage(text("loading", columnsFile));
    pushRequest(kColumnsRequest, [time, flux, error].join("\n"), new TextEncoder().encode(band));
  }

  // The chosen preset's keys are typed by the program, through its key queue,
  // only where the keyboard would type them as commands.
  function typePreset(name) {
    if (shown.state !== "waiting" || !commandWaiting) {
      setMessage(text("finish-first"));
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
      // The program puts the surface in colours; the image is made anew only
      // when its memory has grown (which leaves the old view empty).
      const pointer = Module["_ebsim_rgba"](framePointer);
      if (image === null || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pointer) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pointer, 4 * kWidth * kHeight),
                              kWidth, kHeight);
      }
      context.putImageData(image, 0, 0);
      frameDirty = false;
      stage("frame drawn");
      showSide();
    }
    const waiters = frameWaiters;
    frameWaiters = [];
    for (const resolve of waiters) resolve();
  }

  // The picture fills the room it has at 4:3, at any factor, beside or below
  // the rest of the page, whichever gives it more room; ?scale=N keeps it at
  // N times its size. Clicks are mapped back through the size it is drawn at.
  // On a touch screen the room below keeps space for the keypad in view; with
  // a keyboard and a mouse what is below may lie under the fold.
  const kSideWidth = 300;            // the column beside the picture (CSS pixels)
  const kBelowReserve = 240;         // room kept below it for the keypad
  let fixedScale = null;

  function fitCanvas() {
    const width = document.documentElement.clientWidth || window.innerWidth;
    const height = window.innerHeight;
    const beside = Math.min((width - kSideWidth) / kWidth, height / kHeight);
    const touch = window.matchMedia("(pointer: coarse)").matches;
    const below = Math.min(width / kWidth, (height - (touch ? kBelowReserve : 0)) / kHeight);
    document.body.classList.toggle("beside", beside >= below);
    const scale = fixedScale !== null ? fixedScale : Math.max(beside, below, 0.25);
    // A width of whole pixels that keeps 4:3 exactly.
    const shownWidth = Math.max(4, Math.floor(kWidth * scale / 4) * 4);
    canvas.style.width = shownWidth + "px";
    canvas.style.height = shownWidth * 3 / 4 + "px";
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

  // The CRC of PNG chunks.
  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c;
  });
  function crc32(bytes) {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  async function through(stream, bytes) {
    const out = new Blob([bytes]).stream().pipeThrough(stream);
    return new Uint8Array(await new Response(out).arrayBuffer());
  }

  // The program's PNG as it is when the program deflated its image data
  // (a page built with zlib). Where the program wrote the image data in
  // stored deflate blocks, the image data compressed by the browser's
  // deflate: the same chunks, the same palette indexes, a file some thirty
  // times smaller; as it is where the browser has no CompressionStream.
  async function compressedPng(png) {
    if (!window.CompressionStream || !window.DecompressionStream) return png;
    const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
    const chunks = [];
    let data = [];
    for (let at = 8; at + 12 <= png.length;) {
      const length = view.getUint32(at);
      const kind = String.fromCharCode(...png.subarray(at + 4, at + 8));
      const body = png.subarray(at + 8, at + 8 + length);
      if (kind === "IDAT") {
        if (data.length === 0) chunks.push("IDAT");
        data.push(body);
      } else {
        chunks.push([kind, body]);
      }
      at += 12 + length;
    }
    // The first deflate block's type, after the two bytes of the zlib header: 0 is stored.
    const stored = data.length > 0 && data[0].length > 2 && (data[0][2] & 6) === 0;
    if (!stored) return png;
    const raw = await through(new DecompressionStream("deflate"), new Blob(data));
    const packed = await through(new CompressionStream("deflate"), raw);
    const parts = [png.subarray(0, 8)];
    for (const chunk of chunks) {
      const kind = chunk === "IDAT" ? "IDAT" : chunk[0];
      const body = chunk === "IDAT" ? packed : chunk[1];
      const piece = new Uint8Array(12 + body.length);
      const out = new DataView(piece.buffer);
      out.setUint32(0, body.length);
      piece.set([...kind].map((c) => c.charCodeAt(0)), 4);
      piece.set(body, 8);
      out.setUint32(8 + body.length, crc32(piece.subarray(4, 8 + body.length)));
      parts.push(piece);
    }
    return new Uint8Array(await new Blob(parts).arrayBuffer());
  }

  // The surface as the PNG file of the screenshot, named as the window names
  // its pictures (ebsim-YYYYMMDD-HHMMSS.png, local time). The compression
  // takes a moment: the link saves once it is done.
  let pictureReady = false;
  function savePicture(link) {
    if (pictureReady) {
      pictureReady = false;
      return true;
    }
    if (framePointer === 0) return false;
    const pointer = Module["_ebsim_picture"](framePointer);
    const bytes = HEAPU8.slice(pointer, pointer + Module["_ebsim_picture_size"]());
    const now = new Date();
    const two = (n) => String(n).padStart(2, "0");
    const name = "ebsim-" + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) +
        "-" + two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) + ".png";
    compressedPng(bytes).catch(() => bytes).then((file) => {
      offer(link, [file], "image/png", name);
      pictureReady = true;
      link.click();
    });
    return false;
  }

  function offerOnClick(link, save) {
    link.addEventListener("mousedown", (event) => event.preventDefault());
    link.addEventListener("click", (event) => {
      if (!save(link)) event.preventDefault();
      canvas.focus();
    });
  }

  // The texts of the page in its language, the description of the picture.
  function showTexts() {
    for (const element of document.querySelectorAll("[data-text]")) {
      element.textContent = text(element.dataset.text);
    }
    for (const element of document.querySelectorAll("[data-label]")) {
      element.setAttribute("aria-label", text(element.dataset.label));
    }
    document.getElementById("keypad").setAttribute("aria-label", text("keypad"));
    document.getElementById("help-keys").setAttribute("aria-label", text("help-keys"));
    document.getElementById("link").setAttribute("aria-label", text("link-label"));
    showProblems();
    describePicture();
  }

  // Runs drawn on the picture now, for its name: { run, colour, values }.
  let drawn = [];

  function runText(run) {
    const colours = text("colours").split(",").map((name) => name.trim());
    return text("run", run.run, colours[run.colour] ?? run.colour, text("run-values", ...run.values));
  }

  function describePicture() {
    const label = drawn.length === 0 ? text("picture-empty")
                                     : text("picture-runs", drawn.map(runText).join("; "));
    canvas.setAttribute("aria-label", label);
  }

  // Parameters of the address that cannot be used, by name: { value, valid }.
  // Each is told once, above everything else.
  const badParameters = {};
  function showProblems() {
    const problem = document.getElementById("problem");
    const lines = Object.keys(badParameters).map(
        (name) => text(badParameters[name].text || "bad-" + name, badParameters[name].value,
                       badParameters[name].valid));
    problem.textContent = lines.join("\n");
    problem.hidden = lines.length === 0;
  }

  // Shows the keys a person without a keyboard needs for what the program
  // waits for.
  function showWait() {
    const shownNow = { "keypad": wait === kEntry && !ended, "help-keys": wait === kHelp && !ended,
                       "ended-keys": ended };
    for (const id in shownNow) {
      const keys = document.getElementById(id);
      // The focus on a key that goes away goes back to the picture.
      if (!shownNow[id] && !keys.hidden && keys.contains(document.activeElement) && canvas !== null) {
        canvas.focus();
      }
      keys.hidden = !shownNow[id];
    }
    if (canvas !== null) fitCanvas();
  }

  // A button of the page that types a key keeps the focus where it is: on
  // the picture for a tap or a click, on the button for its keyboard.
  function typesKey(button, key) {
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", () => pushKey(typeof key === "function" ? key() : key));
  }

  // The device's own keyboard: what is typed in the field goes to the
  // program key by key, and the field stays empty.
  function acceptKeyboardField() {
    const field = document.getElementById("keyboard");
    field.addEventListener("keydown", (event) => {
      const named = { Enter: 13, Backspace: 8, Escape: 27 };
      if (!(event.key in named) || event.ctrlKey || event.altKey || event.metaKey) return;
      event.preventDefault();
      pushKey(named[event.key]);
    });
    field.addEventListener("input", () => {
      for (const character of field.value) pushKey(character.codePointAt(0));
      field.value = "";
    });
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
  }

  function start() {
    canvas = document.getElementById("screen");
    context = canvas.getContext("2d");
    const scale = new URLSearchParams(window.location.search).get("scale");
    if (new URLSearchParams(window.location.search).getAll("scale").length > 1) {
      badParameters["scale"] = { text: "bad-repeated", value: "scale",
                                 valid: new URLSearchParams(window.location.search)
                                     .getAll("scale").join(", ") };
    } else if (scale !== null) {
      if (/^[1-8]$/.test(scale)) fixedScale = Number(scale);
      else badParameters["scale"] = { value: scale, valid: "" };
    }
    showTexts();
    fitCanvas();
    window.addEventListener("resize", fitCanvas);
    document.addEventListener("fullscreenchange", fitCanvas);
    window.addEventListener("keydown", onKeyDown);
    canvas.addEventListener("pointerdown", onPointerDown);
    for (const button of document.querySelectorAll("#keypad button")) {
      typesKey(button, Number(button.dataset.key));
    }
    acceptKeyboardField();
    typesKey(document.getElementById("next-page"), 32);
    // The key v: the observations screen and back.
    typesKey(document.getElementById("observations-screen"), 118);
    // The key f: the fit of the observations; Esc (the keypad's) stops it.
    typesKey(document.getElementById("fit"), 102);
    // The keys p and m: the period search and the times of minimum.
    typesKey(document.getElementById("period-search"), 112);
    typesKey(document.getElementById("minima"), 109);
    // The key h: the light curve heard as a tone, and stopped.
    typesKey(document.getElementById("hear"), 104);
    typesKey(document.getElementById("start-again"), 32);
    typesKey(document.getElementById("close-help"), () => {
      closingHelp = true;
      return 32;
    });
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
    for (const id of [...kColumnSelects, "column-band"]) {
      document.getElementById(id).addEventListener("change", chooseColumns);
    }
    document.getElementById("full-screen").addEventListener("click", toggleFullScreen);
    document.getElementById("copy-link").addEventListener("click", copyLink);
    acceptDrops();
    canvas.focus();
    pageStarted();
  }
  // The program draws on what start() sets up, so it starts only after it,
  // however soon its module is made (a module the browser has compiled
  // before may be ready while the page is still being read). The shell puts
  // this script last in its body, so every element start() takes is there
  // already: waiting for the end of the document would only let the browser
  // lay out and paint the empty page first.
  let pageStarted = null;
  const started = new Promise((resolve) => { pageStarted = resolve; });
  const placedLast = document.currentScript !== null &&
                     document.currentScript.nextElementSibling === null;
  if (document.readyState === "loading" && !placedLast) {
    document.addEventListener("DOMContentLoaded", start);
  } else {
    start();
  }

  // The program's WebAssembly compiles from the moment the page holds it
  // (unpack.js, ahead of this script); here it is instantiated. Only a
  // module that cannot be made ends in the fault's words; the program that
  // starts in `receive` runs on its own.
  Module["instantiateWasm"] = function (imports, receive) {
    window.ebsimProgram
        .then((module) => WebAssembly.instantiate(module, imports)
            .then((instance) => ({ instance: instance, module: module })))
        .then((made) => started.then(() => made))
        .then((made) => {
          stage("instantiated");
          receive(made.instance, made.module);
        }, (error) => abort("the program cannot start: " + error));
    return {};
  };
  Module["onRuntimeInitialized"] = () => stage("main");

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
    present(pointer) {
      stage("frame presented");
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
    async waitKey(waitingFor) {
      const forRequest = waitingFor === kCommand;
      const ready = () => keys.length > 0 || (forRequest && requests.length > 0);
      if (!ready() && frameDirty) await new Promise((resolve) => frameWaiters.push(resolve));
      if (!ready()) stage("waiting");
      if (!ready() && sideHeld()) {
        showSide();
        await sideShown;
      }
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
    // What the next keys are read for. While "close" ends the help, every
    // key the help reads is a space.
    setWait(waitingFor) {
      if (waitingFor !== kHelp) closingHelp = false;
      else if (closingHelp && keys.length === 0) pushKey(32);
      if (waitingFor !== wait) {
        wait = waitingFor;
        showWait();
      }
    },
    setMessage: setMessage,
    setFit(fit) {
      document.getElementById("fit").textContent = fit;
      if (fit !== "") {
        const said = document.getElementById("said");
        said.textContent = said.textContent + (said.textContent === "" ? "" : "; ") + fit;
      }
    },
    clearPresets() {
      for (const button of document.querySelectorAll("#stars button")) button.remove();
    },
    // A button with the star's name (the description up to its colon) that
    // types the preset.
    addPreset(name, description) {
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.preset = name;
      button.textContent = description.split(":")[0] || name;
      button.title = description;
      button.addEventListener("click", () => {
        typePreset(name);
        canvas.focus();
      });
      document.getElementById("stars").append(button);
    },
    parameterError(name, value, valid) {
      badParameters[name] = { value: value, valid: valid };
      showProblems();
    },
    // The address is read: the texts of the language `code`, and what the
    // experiment starts with.
    setTexts(code, fallback, chosen) {
      texts = Object.assign(parseTexts(fallback), parseTexts(chosen));
      document.documentElement.lang = code === "" ? "en" : code;
      for (const button of document.querySelectorAll("#languages button")) {
        if (button.dataset.language === code) button.setAttribute("aria-current", "true");
        else button.removeAttribute("aria-current");
      }
      const address = new URLSearchParams(window.location.search);
      if (!("preset" in badParameters)) experiment.preset = address.get("preset") || "";
      if (!("keys" in badParameters)) experiment.keys = (address.get("keys") || "") + experiment.keys;
      showTexts();
    },
    // A button with the language's own name that opens the same experiment
    // in it.
    addLanguage(code, file) {
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.language = code;
      button.lang = code === "" ? "en" : code;
      button.textContent = parseTexts(file)["language"] || code;
      button.addEventListener("click", () => {
        const link = new URL(experimentLink());
        // English by its code, so that the browser's language does not
        // take the page back.
        link.searchParams.set("lang", code === "" ? "en" : code);
        window.location.href = link.href;
      });
      document.getElementById("languages").append(button);
    },
    runEnded(run, colour, values) {
      const entry = { run: run, colour: colour, values: values };
      drawn.push(entry);
      describePicture();
      document.getElementById("said").textContent = runText(entry);
    },
    // What the key h plays (kind 0: `parts`, each [what, run or name]), its
    // stop (1) or that there is nothing to play (2), said in the live region.
    hear(kind, parts) {
      const said = document.getElementById("said");
      if (kind === 1) {
        said.textContent = text("hear-stopped");
        return;
      }
      if (kind !== 0 || parts.length === 0) {
        said.textContent = text("hear-none");
        return;
      }
      const named = parts.map(([what, value]) => text("hear-" + what, value));
      const heard = named.length === 1 ? named[0] : text("hear-both", named[0], named[1]);
      said.textContent = text("hear-playing", heard);
    },
    cleared() {
      drawn = [];
      describePicture();
    },
    offerColumns: offerColumns,
    setObserved(name, shipped) {
      experiment.observed = shipped ? name : "";
      experiment.file = shipped ? "" : name;
    },
    keysTyped(script) {
      experiment.keys += script;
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
    // The browser's preferred languages, most wanted first, one a line.
    browserLanguages() {
      const languages = navigator.languages && navigator.languages.length > 0
        ? navigator.languages : [navigator.language || ""];
      return languages.join("\n");
    },
    parameter(name) {
      const values = new URLSearchParams(window.location.search).getAll(name);
      // A parameter given twice is refused, as the command line refuses an
      // option given twice: the page starts without it.
      if (values.length > 1) {
        badParameters[name] = { text: "bad-repeated", value: name, valid: values.join(", ") };
        showProblems();
        return "";
      }
      // A NUL would cut the value short on its way to the program: the
      // page starts without the parameter, and says so.
      if (values.length === 1 && values[0].includes("\0")) {
        badParameters[name] = { text: "bad-nul", value: name,
                                valid: values[0].replaceAll("\0", "%00") };
        showProblems();
        return "";
      }
      return values.length === 0 ? "" : values[0];
    },
  };
})();
