// The page around the program (given to the compiler as --pre-js): the
// canvas, the keys and clicks, the tone, the address's parameters, the two
// links below the canvas and the state that window.ebsim shows. The program
// calls in through the functions of ebsimPage; the one call the other way,
// the picture's encoder, never waits, so it may run while the program sleeps.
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
  let keyWaiter = null;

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

  function onKeyDown(event) {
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
    if (keyWaiter !== null) {
      const wake = keyWaiter;
      keyWaiter = null;
      if (shown.state === "waiting") setState("busy");
      wake();
    }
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

  // The largest whole scale that fits the browser's window, at least 1.
  function fitCanvas() {
    const links = document.getElementById("links").offsetHeight;
    const scale = Math.max(1, Math.floor(Math.min(window.innerWidth / kWidth,
                                                  (window.innerHeight - links) / kHeight)));
    canvas.style.width = kWidth * scale + "px";
    canvas.style.height = kHeight * scale + "px";
  }

  let runs = new Uint8Array(0);      // the table of runs, as the program last flushed it
  let linkUrls = {};                 // the object URL each link holds, by its id

  // Points the link at a file of `bytes` as it is now, to be saved under `name`.
  function offer(link, bytes, type, name) {
    if (linkUrls[link.id]) URL.revokeObjectURL(linkUrls[link.id]);
    linkUrls[link.id] = URL.createObjectURL(new Blob([bytes], { type: type }));
    link.href = linkUrls[link.id];
    link.download = name;
  }

  function saveRuns(link) {
    offer(link, runs, "text/csv", "ebsim-runs.csv");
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
    offer(link, bytes, "image/png", name);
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
    window.addEventListener("keydown", onKeyDown);
    canvas.addEventListener("pointerdown", onPointerDown);
    // A link never keeps the focus: the keys stay the canvas's.
    offerOnClick(document.getElementById("runs"), saveRuns);
    offerOnClick(document.getElementById("picture"), savePicture);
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
    // as waiting.
    async waitKey() {
      if (keys.length === 0 && frameDirty) await new Promise((resolve) => frameWaiters.push(resolve));
      if (keys.length === 0) {
        await new Promise((resolve) => {
          keyWaiter = resolve;
          if (!ended) setState("waiting");
        });
      }
      return keys.shift();
    },
    sleep(ms) {
      return new Promise((resolve) => setTimeout(resolve, ms));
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
    setRuns(bytes) {
      runs = bytes;
    },
    parameter(name) {
      const value = new URLSearchParams(window.location.search).get(name);
      return value === null ? "" : value;
    },
  };
})();
