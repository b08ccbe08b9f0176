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

  // The deflate data of a gzip file inflated here, for a browser without
  // DecompressionStream (Safari before 16.4, Firefox before 113): slower
  // than the browser's own, but the same bytes. A damaged file throws.
  const kLengthBase = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67,
    83, 99, 115, 131, 163, 195, 227, 258];
  const kLengthBits = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5,
    5, 5, 0];
  const kDistanceBase = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513,
    769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
  const kDistanceBits = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10,
    11, 11, 12, 12, 13, 13];
  const kCodeLengthOrder = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

  // A canonical Huffman code from the lengths of its symbols' codes: how
  // many codes each length has, and the symbols in the order of their codes.
  function huffman(lengths) {
    const counts = new Uint16Array(16);
    for (let k = 0; k < lengths.length; ++k) ++counts[lengths[k]];
    const offsets = new Uint16Array(16);
    for (let length = 1; length < 15; ++length) offsets[length + 1] = offsets[length] + counts[length];
    const symbols = new Uint16Array(lengths.length);
    for (let k = 0; k < lengths.length; ++k) {
      if (lengths[k] !== 0) symbols[offsets[lengths[k]]++] = k;
    }
    return { counts, symbols };
  }

  function gunzip(data) {
    if (data.length < 18 || data[0] !== 0x1f || data[1] !== 0x8b || data[2] !== 8) {
      throw new Error("the program is not a gzip file");
    }
    const flags = data[3];
    let at = 10;
    if (flags & 4) at += 2 + (data[at] | (data[at + 1] << 8));  // extra field
    if (flags & 8) while (data[at++] !== 0);  // file name
    if (flags & 16) while (data[at++] !== 0);  // comment
    if (flags & 2) at += 2;  // header check
    const end = data.length;
    const size = (data[end - 4] | (data[end - 3] << 8) | (data[end - 2] << 16) |
      (data[end - 1] << 24)) >>> 0;
    const out = new Uint8Array(size);
    let written = 0;
    let bits = 0;
    let count = 0;
    const take = (n) => {
      while (count < n) {
        if (at >= end) throw new Error("the program's deflate data are cut short");
        bits |= data[at++] << count;
        count += 8;
      }
      const value = bits & ((1 << n) - 1);
      bits >>>= n;
      count -= n;
      return value;
    };
    const decode = (code) => {
      let value = 0;
      let first = 0;
      let index = 0;
      for (let length = 1; length < 16; ++length) {
        value |= take(1);
        const many = code.counts[length];
        if (value - many < first) return code.symbols[index + value - first];
        index += many;
        first = (first + many) << 1;
        value <<= 1;
      }
      throw new Error("the program's deflate data hold a code of no symbol");
    };
    const fixedLengths = new Uint8Array(288);
    fixedLengths.fill(8, 0, 144);
    fixedLengths.fill(9, 144, 256);
    fixedLengths.fill(7, 256, 280);
    fixedLengths.fill(8, 280, 288);
    const fixedLiterals = huffman(fixedLengths);
    const fixedDistances = huffman(new Uint8Array(30).fill(5));
    let last = 0;
    while (!last) {
      last = take(1);
      const type = take(2);
      if (type === 0) {
        bits = 0;  // a stored block starts at a whole byte
        count = 0;
        const length = data[at] | (data[at + 1] << 8);
        at += 4;
        if (at + length > end || written + length > size) throw new Error("a stored block too long");
        out.set(data.subarray(at, at + length), written);
        at += length;
        written += length;
        continue;
      }
      if (type === 3) throw new Error("the program's deflate data hold a block of no type");
      let literals = fixedLiterals;
      let distances = fixedDistances;
      if (type === 2) {
        const literalCount = take(5) + 257;
        const distanceCount = take(5) + 1;
        const codeLengthCount = take(4) + 4;
        const codeLengths = new Uint8Array(19);
        for (let k = 0; k < codeLengthCount; ++k) codeLengths[kCodeLengthOrder[k]] = take(3);
        const lengthCode = huffman(codeLengths);
        const lengths = new Uint8Array(literalCount + distanceCount);
        for (let k = 0; k < lengths.length;) {
          const symbol = decode(lengthCode);
          if (symbol < 16) {
            lengths[k++] = symbol;
            continue;
          }
          let value = 0;
          let repeat = 0;
          if (symbol === 16) {
            if (k === 0) throw new Error("a repeated code length with none before it");
            value = lengths[k - 1];
            repeat = 3 + take(2);
          } else {
            repeat = symbol === 17 ? 3 + take(3) : 11 + take(7);
          }
          if (k + repeat > lengths.length) throw new Error("code lengths beyond their count");
          lengths.fill(value, k, k + repeat);
          k += repeat;
        }
        literals = huffman(lengths.subarray(0, literalCount));
        distances = huffman(lengths.subarray(literalCount));
      }
      for (;;) {
        const symbol = decode(literals);
        if (symbol < 256) {
          if (written >= size) throw new Error("more bytes than the gzip file says");
          out[written++] = symbol;
          continue;
        }
        if (symbol === 256) break;
        if (symbol > 285) throw new Error("a length of no code");
        const length = kLengthBase[symbol - 257] + take(kLengthBits[symbol - 257]);
        const code = decode(distances);
        if (code > 29) throw new Error("a distance of no code");
        const distance = kDistanceBase[code] + take(kDistanceBits[code]);
        if (distance > written || written + length > size) throw new Error("a copy out of range");
        for (let k = 0; k < length; ++k, ++written) out[written] = out[written - distance];
      }
    }
    if (written !== size) throw new Error("fewer bytes than the gzip file says");
    return out;
  }

  function compiled() {
    if (typeof DecompressionStream !== "function") return WebAssembly.compile(gunzip(packedBytes()));
    // The packed bytes go to the inflater in one write: a Blob's stream
    // would read them back in small pieces through the browser's store of
    // blobs, which took twice as long as inflating them. A damaged file fails
    // the stream read below, so the write's own failure is left unheard.
    const inflater = new DecompressionStream("gzip");
    const writer = inflater.writable.getWriter();
    writer.write(packedBytes()).catch(() => {});
    writer.close().catch(() => {});
    const code = inflater.readable;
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
