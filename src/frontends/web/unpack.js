// The program's WebAssembly, which one_file.py puts into the page as the
// base64 of its gzip file in the element before this script: unpacked and
// compiled as it streams, while the browser reads the program's script.
// window.ebsimProgram is the compiled module (a promise), which page.js
// instantiates; a browser that cannot unpack it gets a promise that fails,
// which the page tells on the canvas.
window.ebsimProgram = (function () {
  "use strict";

  function packedBytes() {
    const text = document.getElementById("ebsim-program").textContent;
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let k = 0; k < binary.length; ++k) bytes[k] = binary.charCodeAt(k);
    return bytes;
  }

  function compiled() {
    const code = new Blob([packedBytes()]).stream().pipeThrough(new DecompressionStream("gzip"));
    if (typeof WebAssembly.compileStreaming === "function") {
      return WebAssembly.compileStreaming(
          new Response(code, { headers: { "Content-Type": "application/wasm" } }));
    }
    return new Response(code).arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
  }

  const mark = (name) => {
    if (typeof performance !== "undefined" && performance.mark) performance.mark("ebsim:" + name);
  };
  mark("unpacking");
  try {
    const module = compiled();
    module.then(() => mark("compiled"), () => {});
    return module;
  } catch (error) {
    return Promise.reject(error);
  }
})();
