#!/usr/bin/python3
"""Checks a text setting that the installer shows or sends: it must be given, be writable
in GBK (the forum reads the board's name as GBK, and the players' Chinese Windows shows
the others in GBK programs too), hold no quote or backslash (it goes into C and resource
strings as it is), and fit where it is shown.

Usage: check_team_text.py SETTING VALUE [--max CHARACTERS] [--gbk-query]
With --gbk-query it prints the text's GBK bytes URL-encoded, as the forum's links take it."""
import sys
import urllib.parse


def problem(value, most):
    if not value:
        return "is empty: give a name"
    if set(value) & {'"', "\\"}:
        return "holds a quote or a backslash: leave them out"
    try:
        value.encode("gbk")
    except UnicodeEncodeError as e:
        return f"holds {value[e.start]!r}, which GBK cannot write: use characters of simplified Chinese or ASCII"
    if most and len(value) > most:
        return f"has {len(value)} characters: the installer shows at most {most}"
    return None


def main(args):
    if len(args) < 2:
        sys.exit(__doc__)
    setting, value, options = args[0], args[1], args[2:]
    most = int(options[options.index("--max") + 1]) if "--max" in options else 0
    found = problem(value, most)
    if found:
        sys.exit(f'{setting} is "{value}": it {found}')
    if "--gbk-query" in options:
        print(urllib.parse.quote(value.encode("gbk"), safe="-_.~"), end="")


if __name__ == "__main__":
    main(sys.argv[1:])
