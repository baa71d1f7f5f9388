"""A scripted DNS responder for the DNS client's tests.

    dns_responder.py ADDRESS MODE

Listens on ADDRESS, UDP port 53, and answers every query as MODE says (the
modes are the MODES table below). Prints each query it receives, in
hexadecimal, on a line of its own. Standard library only.
"""
import socket
import struct
import sys
import threading

A, CNAME, AAAA = 1, 5, 28


def question_of(query):
    """(id, question bytes, qname in lower case, qtype) of a query."""
    ident = struct.unpack("!H", query[:2])[0]
    end = 12
    labels = []
    while query[end]:
        labels.append(query[end + 1:end + 1 + query[end]].decode("ascii").lower())
        end += 1 + query[end]
    end += 5
    qtype = struct.unpack("!H", query[end - 4:end - 2])[0]
    return ident, query[12:end], ".".join(labels), qtype


def name(text):
    out = b""
    for label in text.split("."):
        out += bytes([len(label)]) + label.encode("ascii")
    return out + b"\0"


def record(owner, rtype, ttl, data):
    return owner + struct.pack("!HHIH", rtype, 1, ttl, len(data)) + data


def response(ident, question, records, rcode=0):
    header = struct.pack("!HHHHHH", ident, 0x8180 | rcode, 1, len(records), 0, 0)
    return header + question + b"".join(records)


QNAME = b"\xc0\x0c"  # a pointer to the question's name
IPV4_9 = bytes([127, 0, 0, 9])
IPV6_9 = bytes(15) + b"\x09"
DB8_1 = bytes.fromhex("20010db8000000000000000000000001")


def normal(ident, question, qname, qtype):
    if qtype == A:
        return [response(ident, question, [record(QNAME, A, 300, IPV4_9)])]
    return [response(ident, question, [record(QNAME, AAAA, 300, IPV6_9)])]


def cname(ident, question, qname, qtype):
    if qtype != A:
        return [response(ident, question, [])]
    alias_at = 12 + len(question) + 12  # the alias inside the CNAME's data
    return [response(ident, question, [
        record(QNAME, CNAME, 300, b"\x05alias" + QNAME),
        record(struct.pack("!H", 0xC000 | alias_at), A, 300, bytes([127, 0, 0, 7])),
    ])]


def ttl(ident, question, qname, qtype):
    if qtype == A:
        return [response(ident, question, [record(QNAME, A, 300, IPV4_9)])]
    return [response(ident, question, [record(QNAME, AAAA, 60, DB8_1)])]


def rcode3(ident, question, qname, qtype):
    return [response(ident, question, [], rcode=3)]


def short(ident, question, qname, qtype):
    return [response(ident, question, [])[:11]]


def wrong_id(ident, question, qname, qtype):
    if qtype != A:
        return [response(ident, question, [])]
    return [
        response(ident ^ 0x5555, question, [record(QNAME, A, 300, bytes([127, 0, 0, 66]))]),
        response(ident, question, [record(QNAME, A, 300, IPV4_9)]),
    ]


def other_question(ident, question, qname, qtype):
    if qtype != A:
        return [response(ident, question, [record(QNAME, AAAA, 300, IPV6_9)])]
    other = name("other.test") + struct.pack("!HH", A, 1)
    return [response(ident, other, [record(QNAME, A, 300, bytes([127, 0, 0, 66]))])]


def off_chain(ident, question, qname, qtype):
    if qtype != A:
        return [response(ident, question, [])]
    return [response(ident, question, [
        record(name("other.test"), A, 300, bytes([127, 0, 0, 66])),
        record(QNAME, A, 300, IPV4_9),
    ])]


def silent(ident, question, qname, qtype):
    return []


def servfail_a(ident, question, qname, qtype):
    if qtype == A:
        return [response(ident, question, [], rcode=2)]
    return [response(ident, question, [record(QNAME, AAAA, 300, IPV6_9)])]


def servfail(ident, question, qname, qtype):
    return [response(ident, question, [], rcode=2)]


# Answers of these modes are sent after DELAY_S, from a timer thread, so the
# responder goes on reading queries meanwhile.
DELAY_S = 0.4
DELAYED = {"delayed"}

MODES = {
    "normal": normal,
    "cname": cname,
    "ttl": ttl,
    "rcode3": rcode3,
    "short": short,
    "wrong-id": wrong_id,
    "other-question": other_question,
    "off-chain": off_chain,
    "silent": silent,
    "servfail-a": servfail_a,
    "servfail": servfail,
    "delayed": normal,
}


def main():
    address, mode = sys.argv[1], MODES[sys.argv[2]]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, 53))
    while True:
        query, peer = sock.recvfrom(512)
        print(query.hex(), flush=True)
        datagrams = mode(*question_of(query))
        if sys.argv[2] in DELAYED:
            threading.Timer(DELAY_S, send_all, (sock, datagrams, peer)).start()
        else:
            send_all(sock, datagrams, peer)


def send_all(sock, datagrams, peer):
    for datagram in datagrams:
        sock.sendto(datagram, peer)


if __name__ == "__main__":
    main()
