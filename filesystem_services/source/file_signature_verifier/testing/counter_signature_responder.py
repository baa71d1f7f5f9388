#!/usr/bin/python3
"""A time-stamping responder of the older Authenticode protocol for the tests:
it answers a base64 TimeStampRequest with a base64 PKCS#7 SignedData over the
request's content (the signer's encrypted digest), signed with openssl cms,
whose signer information the signing tool puts in as a PKCS#9
counter-signature.

    counter_signature_responder.py CERT KEY CHAIN PORTFILE

Listens on 127.0.0.1 at a free port, writes the port to PORTFILE and serves
until it is killed."""
import base64
import http.server
import os
import subprocess
import sys
import tempfile


def read_tlv(data, pos):
    """(tag, content start, content end) of the DER element at pos."""
    tag = data[pos]
    length = data[pos + 1]
    pos += 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[pos:pos + count], "big")
        pos += count
    return tag, pos, pos + length


def encrypted_digest(request):
    # SEQUENCE { OID, [attributes], ContentInfo { OID data, [0] { OCTET STRING } } }
    _, pos, end = read_tlv(request, 0)
    content_info = None
    while pos < end:
        tag, start, stop = read_tlv(request, pos)
        if tag == 0x30:
            content_info = (start, stop)
        pos = stop
    _, oid_start, oid_end = read_tlv(request, content_info[0])
    _, explicit_start, _ = read_tlv(request, oid_end)
    _, octets_start, octets_end = read_tlv(request, explicit_start)
    return request[octets_start:octets_end]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        digest = encrypted_digest(base64.b64decode(body))
        with tempfile.TemporaryDirectory() as scratch:
            content = os.path.join(scratch, "content")
            with open(content, "wb") as out:
                out.write(digest)
            signed = subprocess.run(
                ["openssl", "cms", "-sign", "-binary", "-nodetach", "-nosmimecap", "-md", "sha256",
                 "-outform", "DER", "-signer", CERT, "-inkey", KEY, "-certfile", CHAIN,
                 "-in", content],
                check=True, capture_output=True).stdout
        answer = base64.b64encode(signed)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, *args):
        pass


CERT, KEY, CHAIN, PORTFILE = sys.argv[1:5]
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(PORTFILE + ".tmp", "w") as out:
    out.write(str(server.server_address[1]))
os.rename(PORTFILE + ".tmp", PORTFILE)
server.serve_forever()
