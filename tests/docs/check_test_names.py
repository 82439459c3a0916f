#!/usr/bin/env python3
"""Checks that a page of docs/ names only tests that exist, each in the file it
gives: every `Suite.Test` must be followed, in its paragraph, by a (tests/...)
file that defines TEST, TEST_F or TEST_P (Suite, Test). Run by CTest as
docs.robustness, so the page keeps in step with the tests.

Usage: check_test_names.py REPO PAGE
"""
import re
import sys
from pathlib import Path

NAME = re.compile(r"`([A-Z]\w*)\.([A-Z]\w*)`")
FILE = re.compile(r"\((tests/[\w/.-]+\.cpp)\)")
DEFINITION = re.compile(r"\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)")


def definitions(path):
    return {(m.group(1), m.group(2)) for m in DEFINITION.finditer(path.read_text())}


def main():
    repo, page = Path(sys.argv[1]), Path(sys.argv[2])
    text = page.read_text()
    problems = []
    named = 0
    for paragraph in re.split(r"\n\s*\n", text):
        pending = []
        tokens = sorted(
            [(m.start(), "name", (m.group(1), m.group(2))) for m in NAME.finditer(paragraph)]
            + [(m.start(), "file", m.group(1)) for m in FILE.finditer(paragraph)]
        )
        for _, kind, value in tokens:
            if kind == "name":
                pending.append(value)
                continue
            path = repo / value
            if not path.is_file():
                problems.append(f"{value}: no such file")
                pending = []
                continue
            defined = definitions(path)
            for suite, test in pending:
                named += 1
                if (suite, test) not in defined:
                    problems.append(f"{suite}.{test}: not defined in {value}")
            pending = []
        for suite, test in pending:
            problems.append(f"{suite}.{test}: no (tests/...) file follows it in its paragraph")
    if named == 0:
        problems.append("no test names found")
    for p in problems:
        print(f"{page.name}: {p}", file=sys.stderr)
    if problems:
        print(f"{page.name}: fix the page or the test names, so that each names a test that "
              "shows the rule", file=sys.stderr)
        return 1
    print(f"{page.name}: {named} test names, each defined in the file given")
    return 0


if __name__ == "__main__":
    sys.exit(main())
