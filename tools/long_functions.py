#!/usr/bin/env python3
"""Lists the functions in src/ longer than a line limit (default 150).

Usage: tools/long_functions.py [--limit N] [root]

A maintainer tool, not a build check. It blanks comments, string and character
literals and preprocessor lines, then follows the braces: a brace block at
namespace or class level whose heading holds a parameter list is a function,
and its length runs from the heading's first line to the closing brace.
Brace initialisers (tables, `m_a{...}` in constructor lists) are not counted.
"""
import argparse
import os
import re
import sys

SCOPE_WORDS = re.compile(r"\b(namespace|class|struct|union)\b")
ENUM_WORD = re.compile(r"\benum\b")
EXTERN_C = re.compile(r'^\s*extern\s*"')
FUNC_TAIL = re.compile(
    r"(\)|\bconst|\bnoexcept|\boverride|\bfinal|\bmutable|->\s*[\w:<>,\s*&]+|\btry)\s*$"
)


def blank(text):
    """Text with comments, literals and preprocessor lines turned to spaces; newlines kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            # Preprocessor line, with backslash continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        line_start = False
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delim = text[i + 2:open_paren]
            end = text.find(")" + delim + '"', open_paren)
            end = n if end < 0 else end + len(delim) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c in "\"'":
            # A digit separator (1'000) is not a literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def skip_block(text, i):
    """Index just past the brace that closes the one opened at text[i]."""
    depth = 0
    n = len(text)
    while i < n:
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return n


def function_name(heading):
    """The qualified name before the heading's parameter list."""
    flat = " ".join(heading.split())
    m = re.search(r"(operator\s*(\(\)|[^\s(]+)|[~\w:]+(?:<[^()]*>)?)\s*\(", flat)
    return m.group(1) if m else flat[:60]


def scan(text, on_function):
    """Calls on_function(name, first_line, last_line) for each function body in text."""
    n = len(text)
    line_of = []  # offset -> line, built lazily through counting
    newlines = [m.start() for m in re.finditer("\n", text)]

    def line(offset):
        import bisect

        return bisect.bisect_left(newlines, offset) + 1

    def walk(i, end):
        head = i
        while i < end:
            c = text[i]
            if c in ";":
                head = i + 1
                i += 1
            elif c == "}":
                return i + 1
            elif c == "{":
                heading = text[head:i]
                stripped = re.sub(r"\boperator\s*\S+?\s*\(", "operator(", heading).strip()
                before_paren = stripped.split("(", 1)[0]
                if EXTERN_C.match(stripped) or (SCOPE_WORDS.search(before_paren) and not ENUM_WORD.search(before_paren)):
                    i = walk(i + 1, end)
                    head = i
                    # A class definition ends with `;` (maybe after declarators).
                elif ENUM_WORD.search(before_paren) or "=" in before_paren.replace("==", ""):
                    i = skip_block(text, i)
                elif "(" in stripped and (FUNC_TAIL.search(stripped) or stripped.endswith("}")):
                    close = skip_block(text, i)
                    first = line(head + len(heading) - len(heading.lstrip()))
                    on_function(function_name(stripped), first, line(close - 1))
                    i = close
                    head = i
                else:
                    # A brace initialiser inside a heading (m_a{1}) or a data block.
                    i = skip_block(text, i)
            else:
                i += 1
        return i

    i = 0
    while i < n:
        i = walk(i, n)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--limit", type=int, default=150)
    parser.add_argument("root", nargs="?", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args()
    found = []
    src = os.path.join(args.root, "src")
    for dirpath, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h", ".hpp", ".inl")):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = blank(f.read())
            rel = os.path.relpath(path, args.root)

            def report(fname, first, last, rel=rel):
                length = last - first + 1
                if length > args.limit:
                    found.append((length, rel, first, fname))

            scan(text, report)
    for length, rel, first, fname in sorted(found, reverse=True):
        print(f"{length:5d}  {rel}:{first}  {fname}")
    print(f"{len(found)} function(s) over {args.limit} lines", file=sys.stderr)


if __name__ == "__main__":
    main()
