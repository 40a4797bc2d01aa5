#!/usr/bin/python3
"""Says what a file given for signing is, from its own bytes, so that make release can
tell a wrong file from a wrong password without reading OpenSSL's words.

Usage: signing_file_kind.py FILE
Prints one of: pkcs12, certificate, key, encrypted-key, other."""
import base64
import re
import sys

PKCS7_DATA = bytes.fromhex("06092a864886f70d010701")


def der_header(data, at):
    """The tag, the start of the contents and their length, or None."""
    if at + 2 > len(data):
        return None
    tag, first = data[at], data[at + 1]
    if first < 0x80:
        return tag, at + 2, first
    count = first & 0x7F
    if count == 0 or count > 4 or at + 2 + count > len(data):
        return None
    return tag, at + 2 + count, int.from_bytes(data[at + 2:at + 2 + count], "big")


def is_pkcs12(data):
    # PFX ::= SEQUENCE { version INTEGER (3), authSafe ContentInfo (data or signed), ... },
    # filling the file exactly.
    outer = der_header(data, 0)
    if not outer or outer[0] != 0x30 or outer[1] + outer[2] != len(data):
        return False
    version = der_header(data, outer[1])
    if not version or version[0] != 0x02 or data[version[1]:version[1] + version[2]] != b"\x03":
        return False
    content = der_header(data, version[1] + version[2])
    return bool(content) and content[0] == 0x30 and data[content[1]:content[1] + len(PKCS7_DATA)] == PKCS7_DATA


def is_der_certificate(data):
    # Certificate ::= SEQUENCE { tbsCertificate SEQUENCE, ... }, filling the file exactly.
    outer = der_header(data, 0)
    if not outer or outer[0] != 0x30 or outer[1] + outer[2] != len(data):
        return False
    inner = der_header(data, outer[1])
    return bool(inner) and inner[0] == 0x30


def pem_blocks(data):
    for match in re.finditer(rb"-----BEGIN ([A-Z0-9 ]+)-----\r?\n(.*?)-----END \1-----", data, re.S):
        yield match.group(1).decode(), match.group(2)


def kind(data):
    labels = [label for label, _ in pem_blocks(data)]
    if "ENCRYPTED PRIVATE KEY" in labels or (
            any(label.endswith("PRIVATE KEY") for label in labels) and b"Proc-Type: 4,ENCRYPTED" in data):
        return "encrypted-key"
    if any(label.endswith("PRIVATE KEY") for label in labels):
        return "key"
    for label, body in pem_blocks(data):
        if label in ("CERTIFICATE", "TRUSTED CERTIFICATE"):
            try:
                return "certificate" if is_der_certificate(base64.b64decode(body, validate=False)) else "other"
            except ValueError:
                return "other"
    if is_pkcs12(data):
        return "pkcs12"
    if is_der_certificate(data):
        return "certificate"
    return "other"


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        print(kind(f.read()))
