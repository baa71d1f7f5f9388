#!/usr/bin/env python3
"""Writes an unsigned catalog: a PKCS#7 SignedData without signers whose
content is a certificate trust list (1.3.6.1.4.1.311.10.1) of members, each
a tag (the digest as upper-case hex text, UTF-16LE with a closing NUL) and an
SpcIndirectDataContent attribute naming the digest. osslsigncode sign then
signs it as a catalog.

  make_trust_list.py OUT.cat [--pe FILE]... [--sha1 HEX]... [--sha256 HEX]...
  make_trust_list.py --print --pe FILE    (the digest as hex; nothing written)

--pe lists FILE (a PE image without a certificate table) under its
Authenticode SHA-1, computed here: the whole image but its checksum field and
its certificate-table directory entry, zero-padded to a multiple of 8 bytes.
"""
import argparse
import hashlib
import struct
import sys


def der(tag, content):
    n = len(content)
    if n < 0x80:
        head = bytes([n])
    else:
        octets = n.to_bytes((n.bit_length() + 7) // 8, "big")
        head = bytes([0x80 | len(octets)]) + octets
    return bytes([tag]) + head + content


def seq(*items):
    return der(0x30, b"".join(items))


def set_of(*items):
    return der(0x31, b"".join(sorted(items)))


def oid(text):
    parts = [int(p) for p in text.split(".")]
    body = bytes([40 * parts[0] + parts[1]])
    for p in parts[2:]:
        chunk = [p & 0x7F]
        p >>= 7
        while p:
            chunk.append(0x80 | (p & 0x7F))
            p >>= 7
        body += bytes(reversed(chunk))
    return der(0x06, body)


def octets(b):
    return der(0x04, b)


def explicit(n, content):
    return der(0xA0 | n, content)


NULL = b"\x05\x00"
DIGESTS = {20: "1.3.14.3.2.26", 32: "2.16.840.1.101.3.4.2.1"}


def pe_authenticode_sha1(path):
    image = open(path, "rb").read()
    (e_lfanew,) = struct.unpack_from("<I", image, 60)
    optional = e_lfanew + 24
    (magic,) = struct.unpack_from("<H", image, optional)
    checksum = optional + 64
    directory = optional + (144 if magic == 0x20B else 128)
    size = struct.unpack_from("<I", image, directory + 4)[0]
    if size != 0:
        sys.exit("make_trust_list: %s has a certificate table" % path)
    h = hashlib.sha1()
    h.update(image[:checksum])
    h.update(image[checksum + 4 : directory])
    h.update(image[directory + 8 :])
    # An image whose size is no multiple of 8 is hashed as if zero-padded.
    h.update(bytes(-len(image) % 8))
    return h.digest()


def member(digest):
    tag = digest.hex().upper().encode("utf-16-le") + b"\x00\x00"
    pe_image_data = seq(der(0x03, b"\x00"), explicit(0, explicit(2, der(0x80, b""))))
    indirect = seq(
        seq(oid("1.3.6.1.4.1.311.2.1.15"), pe_image_data),
        seq(seq(oid(DIGESTS[len(digest)]), NULL), octets(digest)),
    )
    attribute = seq(oid("1.3.6.1.4.1.311.2.1.4"), set_of(indirect))
    return seq(octets(tag), set_of(attribute))


def catalog(digests):
    trust_list = seq(
        seq(oid("1.3.6.1.4.1.311.12.1.1")),
        octets(hashlib.md5(b"".join(digests)).digest()),
        der(0x17, b"230101000000Z"),
        seq(oid("1.3.6.1.4.1.311.12.1.2"), NULL),
        seq(*[member(d) for d in digests]),
    )
    signed_data = seq(
        der(0x02, b"\x01"),
        set_of(seq(oid(DIGESTS[20]), NULL)),
        seq(oid("1.3.6.1.4.1.311.10.1"), explicit(0, trust_list)),
        set_of(),
    )
    return seq(oid("1.2.840.113549.1.7.2"), explicit(0, signed_data))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out", nargs="?")
    parser.add_argument("--print", action="store_true")
    parser.add_argument("--pe", action="append", default=[])
    parser.add_argument("--sha1", action="append", default=[])
    parser.add_argument("--sha256", action="append", default=[])
    args = parser.parse_args()
    digests = [pe_authenticode_sha1(p) for p in args.pe]
    digests += [bytes.fromhex(h) for h in args.sha1 + args.sha256]
    for d in digests:
        if len(d) not in DIGESTS:
            sys.exit("make_trust_list: a digest of %d bytes" % len(d))
    if args.print:
        for d in digests:
            print(d.hex())
        return
    if not args.out:
        parser.error("no output file")
    with open(args.out, "wb") as f:
        f.write(catalog(digests))


if __name__ == "__main__":
    main()
