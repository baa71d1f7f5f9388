#!/usr/bin/env python3
"""Writes the block map of a package's files: SHA-256 of each 64 KiB block.

make_block_map.py DIR NAME... writes DIR/AppxBlockMap.xml listing each NAME
(a path relative to DIR, written with "\\" between its parts) in the order
given, with the Base64 digest of each of its blocks; an empty file has one
block, the digest of no bytes.
"""
import base64
import hashlib
import os
import sys
from xml.sax.saxutils import quoteattr

BLOCK = 65536


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: make_block_map.py DIR NAME...\n")
        return 2
    root, names = argv[0], argv[1:]
    lines = ['<?xml version="1.0" encoding="UTF-8" standalone="no"?>',
             '<BlockMap xmlns="http://schemas.microsoft.com/appx/2010/blockmap" '
             'HashMethod="http://www.w3.org/2001/04/xmlenc#sha256">']
    for name in names:
        with open(os.path.join(root, name), "rb") as f:
            data = f.read()
        stored = name.replace("/", "\\")
        lines.append('<File Name=%s Size="%d" LfhSize="%d">' % (quoteattr(stored), len(data), 30 + len(stored)))
        for start in range(0, max(len(data), 1), BLOCK):
            digest = hashlib.sha256(data[start:start + BLOCK]).digest()
            lines.append('<Block Hash="%s"/>' % base64.b64encode(digest).decode())
        lines.append('</File>')
    lines.append('</BlockMap>')
    with open(os.path.join(root, "AppxBlockMap.xml"), "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
