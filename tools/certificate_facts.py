#!/usr/bin/python3
"""Says why a certificate cannot sign a program for players, from its own bytes, so that
make release can name the cause in its words rather than in a tool's: outside its
validity now, or not made for code signing (an extended key usage without it, or a key
usage without digital signatures).

Usage: certificate_facts.py CERTIFICATE [NOW]
CERTIFICATE is PEM or DER (the first certificate in the file); NOW is seconds since
1970 (default: the clock). Prints one line: "ok", or the cause. Exits 0 either way, and
1 when the file holds no readable certificate."""
import base64
import calendar
import re
import sys
import time

from signing_file_kind import der_header

EXTENDED_KEY_USAGE = bytes.fromhex("0603551d25")    # 2.5.29.37
KEY_USAGE = bytes.fromhex("0603551d0f")             # 2.5.29.15
CODE_SIGNING = bytes.fromhex("06082b06010505070303")  # 1.3.6.1.5.5.7.3.3
ANY_USAGE = bytes.fromhex("0604551d2500")           # 2.5.29.37.0


def first_certificate(data):
    match = re.search(rb"-----BEGIN CERTIFICATE-----\r?\n(.*?)-----END CERTIFICATE-----", data, re.S)
    return base64.b64decode(match.group(1)) if match else data


def children(data, start, end):
    at = start
    while at < end:
        header = der_header(data, at)
        if not header:
            return
        yield header
        at = header[1] + header[2]


def asn1_time(tag, text):
    text = text.decode("ascii").rstrip("Z")
    if tag == 0x17:  # UTCTime: two-digit years, 1950 to 2049
        year = int(text[:2])
        text = str(1900 + year if year >= 50 else 2000 + year) + text[2:]
    return calendar.timegm(time.strptime(text[:14], "%Y%m%d%H%M%S"))


def facts(der):
    outer = der_header(der, 0)
    tbs = der_header(der, outer[1])
    fields = list(children(der, tbs[1], tbs[1] + tbs[2]))
    if fields and fields[0][0] == 0xA0:  # the version
        fields = fields[1:]
    validity = fields[3]
    times = list(children(der, validity[1], validity[1] + validity[2]))
    start, end = (asn1_time(t[0], der[t[1]:t[1] + t[2]]) for t in times[:2])
    extensions = der[tbs[1]:tbs[1] + tbs[2]]
    return start, end, extensions


def extension_value(extensions, oid):
    """The bytes after an extension's OID (critical flag and value), or None."""
    at = extensions.find(oid)
    return None if at < 0 else extensions[at + len(oid):at + len(oid) + 64]


def cause(der, now):
    start, end, extensions = facts(der)
    day = lambda t: time.strftime("%Y-%m-%d", time.gmtime(t))
    if now > end:
        return f"expired on {day(end)}: renew it with the authority that issued it"
    if now < start:
        return f"not yet valid: it is valid from {day(start)} (check this machine's clock)"
    usage = extensions.find(EXTENDED_KEY_USAGE)
    if usage >= 0:
        header = der_header(extensions, usage + len(EXTENDED_KEY_USAGE))
        if header and header[0] == 0x01:  # critical
            header = der_header(extensions, header[1] + header[2])
        value = extensions[header[1]:header[1] + header[2]] if header else b""
        if CODE_SIGNING not in value and ANY_USAGE not in value:
            return "not made for code signing (its extended key usage has no code signing): ask for a code-signing certificate"
    key_usage = extensions.find(KEY_USAGE)
    if key_usage >= 0:
        header = der_header(extensions, key_usage + len(KEY_USAGE))
        if header and header[0] == 0x01:
            header = der_header(extensions, header[1] + header[2])
        bits = der_header(extensions, header[1]) if header else None
        if bits and bits[0] == 0x03 and bits[2] >= 2 and not extensions[bits[1] + 1] & 0x80:
            return "not made for signing (its key usage has no digital signature): ask for a code-signing certificate"
    return "ok"


def main(args):
    if len(args) not in (1, 2):
        sys.exit(__doc__)
    with open(args[0], "rb") as f:
        der = first_certificate(f.read())
    now = int(args[1]) if len(args) == 2 else int(time.time())
    try:
        print(cause(der, now))
    except (TypeError, IndexError, ValueError):
        sys.exit(f"{args[0]}: no certificate could be read")


if __name__ == "__main__":
    main(sys.argv[1:])
