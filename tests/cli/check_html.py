#!/usr/bin/env python3
"""Parses quillmere-cli's HTML with html5lib, an HTML5 parser, and reads the picture back.

Every page and every fragment must parse without a single parse error, and the text of its
<pre> element must be exactly what the same options write as plain text.

Run: check_html.py QUILLMERE_CLI  (with FONTCONFIG_FILE naming a configuration that has the
test font; needs html5lib, Debian: python3-html5lib)
"""
import subprocess
import sys

import html5lib

GRID = ["--font", "Quillmere Grid", "--size", "10", "--dpi", "72"]

# (options, standard input); the text to draw is among the options.
CASES = [
    (["BCD"], ""),
    (["--blank", ".", "-w", "15", "--align", "right", "BCD"], ""),
    (["--solid", "<&>", "--blank", '"', "BD"], ""),
    (["--solid", "&amp;", "--blank", "<br>", "-v", "B"], ""),
    (["--solid", "顶", "--blank", "。", "-w", "16", "--align", "center", "BCD 一"], ""),
    (["--gradient", "red,lime,#0000ff", "--blank", " ", "--trim", "AD A"], ""),
    (["--color", "crimson", "--solid", "<", "-w", "12"], "BC\nDD\n\nA\n"),
    # Empty fill texts: the first line of the picture is empty, which a <pre> must keep.
    (["--solid", "", "--blank", "", "--trim", "B"], ""),
]


def run(cli, args, stdin):
    result = subprocess.run([cli] + GRID + args, input=stdin.encode(), capture_output=True,
                            check=True)
    return result.stdout.decode("utf-8")


def pre_text(tree):
    pres = tree.findall(".//pre")
    if len(pres) != 1:
        raise AssertionError(f"{len(pres)} <pre> elements")
    return "".join(pres[0].itertext())


def main():
    cli = sys.argv[1]
    failures = 0
    for args, stdin in CASES:
        text = run(cli, ["--format", "text"] + args, stdin)
        for extra in ([], ["--fragment"]):
            html = run(cli, ["--format", "html"] + extra + args, stdin)
            parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
            try:
                if extra:
                    tree = parser.parseFragment(html)
                else:
                    tree = parser.parse(html)
                    if tree.find("./head/title") is None or not tree.find("./head/title").text:
                        raise AssertionError("no title")
                picture = pre_text(tree)
            except Exception as error:  # a parse error or a missing element
                print(f"FAIL {args} {extra}: {error!r}\n{html}")
                failures += 1
                continue
            if picture != text:
                print(f"FAIL {args} {extra}: the picture differs from the text\n"
                      f"{picture!r}\n{text!r}")
                failures += 1
    total = 2 * len(CASES)
    print(f"{total - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
