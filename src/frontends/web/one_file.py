#!/usr/bin/env python3
"""Puts the page together as one file: the shell with the program's WebAssembly
(the data files and the font inside it) and its script in place of
{{{ SCRIPT }}}. The WebAssembly goes in gzip-compressed, as base64 in a script
element that the browser keeps as text and never runs; the script UNPACK after
it unpacks it and compiles it as it streams, while the browser reads the
program's script. The same input gives the same page byte for byte.

Usage: one_file.py SHELL UNPACK SCRIPT WASM OUT"""

import base64
import gzip
import os
import sys

PLACE = "{{{ SCRIPT }}}"
# The element unpack.js reads the program from.
PROGRAM_ELEMENT = "ebsim-program"


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    shell_path, unpack_path, script_path, wasm_path, out_path = sys.argv[1:]
    with open(shell_path, encoding="utf-8") as file:
        shell = file.read()
    with open(unpack_path, encoding="utf-8") as file:
        unpack = file.read()
    with open(script_path, encoding="utf-8") as file:
        script = file.read()
    with open(wasm_path, "rb") as file:
        wasm = file.read()
    if shell.count(PLACE) != 1:
        sys.exit(f"{shell_path}: no single {PLACE} to put the program in")
    # A script that held "</script" would end its element early.
    for path, text in ((unpack_path, unpack), (script_path, script)):
        if "</script" in text.lower():
            sys.exit(f"{path}: holds </script, which would end its element in the page")
    packed = base64.b64encode(gzip.compress(wasm, compresslevel=9, mtime=0)).decode("ascii")
    program = (f'<script type="application/octet-stream" id="{PROGRAM_ELEMENT}">{packed}</script>\n'
               f"<script>\n{unpack}</script>\n<script>\n{script}</script>")
    page = shell.replace(PLACE, program)
    temporary = out_path + ".part"
    with open(temporary, "w", encoding="utf-8") as file:
        file.write(page)
    os.replace(temporary, out_path)


if __name__ == "__main__":
    main()
