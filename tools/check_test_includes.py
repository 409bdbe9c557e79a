#!/usr/bin/env python3
"""Fails when a test file does not compile on its own.

The ci preset compiles the test programs in unity files of several test
files, so that a file missing an include (or leaning on a name of a
neighbour) still compiles there and fails only in a build without unity
files. This check compiles every test file of the build folder's unity files
alone, with -fsyntax-only and the unity file's own command line (so the test
program's precompiled header serves it), in parallel.

A file that passed is not checked again while its content, its command line
and the content of every header it read stay the same: the stamp
<build>/include-check/stamp.json keeps, per file, the headers it read (from
the compiler's dependency output) and the hash of all of them. The compiles
go through the build's compiler launcher (<build>/include-check/launcher.txt,
written by CMake: ccache with the build's settings), so that a fresh clone of
a commit checked before (CI's) finds them in the compiler cache.

The same record, with the paths made relative to the checkout and the build
folder, is kept in the source tree (tools/include-check-record.json, commit
it with the change): a fresh clone with an empty compiler cache (a cold CI
run) then compiles only the test files whose content, command line or
headers changed since a run that passed.

usage: check_test_includes.py <build folder> [-j jobs] [--all]
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

UNITY = re.compile(r"/unity/([^/]+)/unity_\d+\.cpp$")
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def compiler_args(entry):
    """The entry's compiler and flags, without the launcher, the source,
    the object and the dependency-file options."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    # A launcher (env VAR=... ccache) before the compiler.
    for i, arg in enumerate(args):
        if os.path.basename(arg) == "ccache":
            args = args[i + 1 :]
            break
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD") or arg == entry["file"]:
            continue
        out.append(arg)
    return out


def read_deps(path):
    """The files a make-style dependency file names (its first target's)."""
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return []
    text = text.replace("\\\n", " ")
    _, _, rest = text.partition(":")
    names = []
    for token in re.split(r"(?<!\\) ", rest.split("\n", 1)[0]):
        token = token.strip().replace("\\ ", " ")
        if token:
            names.append(token)
    return names


class Hashes:
    def __init__(self):
        self.known = {}

    def of(self, path):
        if path not in self.known:
            try:
                with open(path, "rb") as f:
                    self.known[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.known[path] = "missing"
        return self.known[path]


def key_of(hashes, command, source, deps, name=lambda path: path):
    """The hash of the command line, the source and every header it read,
    each header under its name (its path, or a name of no checkout): None
    when a header has no name."""
    h = hashlib.sha256()
    h.update("\0".join(command).encode())
    h.update(hashes.of(source).encode())
    named = [(name(dep), dep) for dep in set(deps) - {source}]
    if any(n is None for n, _ in named):
        return None
    for n, dep in sorted(named):
        h.update(n.encode())
        h.update(hashes.of(dep).encode())
    return h.hexdigest()


RECORD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include-check-record.json")


class Portable:
    """Paths of this checkout and build folder as names that are the same
    in every clone: "src:" and "build:" before the relative path."""

    def __init__(self, source_root, build):
        self.roots = (("src:", source_root + os.sep), ("build:", build + os.sep))

    def name(self, path):
        for tag, root in self.roots:
            if path.startswith(root):
                return tag + path[len(root) :].replace(os.sep, "/")
        return None

    def path(self, name):
        for tag, root in self.roots:
            if name.startswith(tag):
                return root + name[len(tag) :].replace("/", os.sep)
        return None

    def command(self, args):
        out = []
        for arg in args:
            for tag, root in self.roots:
                arg = arg.replace(root, "@" + tag)
            out.append(arg)
        return out

    def key(self, hashes, args, source, deps):
        """The key of a file that passed, in names of no checkout: None
        when a header lies outside the checkout and the build folder."""
        return key_of(hashes, self.command(args), source, deps, self.name)


def load_record():
    """The record as {file: {"key", "deps"}}; its file names each header once
    ("headers") and gives a file's headers by their places in that list."""
    try:
        stored = json.load(open(RECORD, encoding="utf-8"))
        headers = stored["headers"]
        record = {}
        for name, (key, places) in stored["files"].items():
            record[name] = {"key": key, "deps": [headers[i] for i in places]}
        return record
    except (OSError, ValueError, KeyError, TypeError, IndexError):
        return {}


def save_record(record):
    headers = sorted({d for entry in record.values() for d in entry["deps"]})
    place = {name: i for i, name in enumerate(headers)}
    lines = ['{"headers": [']
    lines.append(",\n".join(json.dumps(h) for h in headers))
    lines.append('], "files": {')
    lines.append(
        ",\n".join(
            json.dumps(name) + ": " + json.dumps([entry["key"], [place[d] for d in entry["deps"]]], separators=(",", ":"))
            for name, entry in sorted(record.items())
        )
    )
    lines.append("}}")
    text = "\n".join(lines) + "\n"
    try:
        if open(RECORD, encoding="utf-8").read() == text:
            return
    except OSError:
        pass
    tmp = RECORD + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, RECORD)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("-j", "--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--all", action="store_true", help="check every file, whatever the stamp says")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    started = time.monotonic()

    commands = os.path.join(build, "compile_commands.json")
    if not os.path.exists(commands):
        sys.exit(f"{commands} is missing: configure the build folder first")
    entries = json.load(open(commands, encoding="utf-8"))

    # (program, test file, command line) for every file of every unity file.
    work = []
    for entry in entries:
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        found = UNITY.search(source.replace(os.sep, "/"))
        if not found:
            continue
        args = compiler_args(entry)
        folder = os.path.dirname(source)
        for rel in INCLUDE.findall(open(source, encoding="utf-8").read()):
            work.append((found.group(1), os.path.normpath(os.path.join(folder, rel)), args, entry["directory"]))
    if not work:
        print("include check: no unity files in this build, every test file is compiled alone")
        return 0

    state_dir = os.path.join(build, "include-check")
    deps_dir = os.path.join(state_dir, "deps")
    os.makedirs(deps_dir, exist_ok=True)
    stamp_path = os.path.join(state_dir, "stamp.json")
    try:
        stamp = {} if options.all else json.load(open(stamp_path, encoding="utf-8"))
    except (OSError, ValueError):
        stamp = {}

    source_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    portable = Portable(source_root, build)
    record = {} if options.all else load_record()

    hashes = Hashes()
    todo = []
    for program, source, args, directory in work:
        known = stamp.get(source)
        if known and known.get("key") == key_of(hashes, args, source, known.get("deps", [])):
            continue
        kept = record.get(portable.name(source) or "")
        if isinstance(kept, dict) and isinstance(kept.get("deps"), list):
            deps = [portable.path(d) for d in kept["deps"]]
            if None not in deps and kept.get("key") == portable.key(hashes, args, source, deps):
                stamp[source] = {"key": key_of(hashes, args, source, deps), "deps": sorted(deps)}
                continue
        hashes.of(source)  # as it is before its compile
        todo.append((program, source, args, directory))

    launcher = []
    try:
        text = open(os.path.join(state_dir, "launcher.txt"), encoding="utf-8").read().strip()
        launcher = [a for a in text.split(";") if a]
    except OSError:
        pass

    # A cache hit hashes every file the compile read, the precompiled header
    # (some 100 MB) included: the inode cache hashes each file once.
    env = dict(os.environ, CCACHE_INODECACHE="true")

    def check(item):
        program, source, args, directory = item
        name = hashlib.sha1(source.encode()).hexdigest()[:16] + ".d"
        depfile = os.path.join(deps_dir, name)
        command = launcher + args + ["-fsyntax-only", "-MMD", "-MF", depfile, source]
        result = subprocess.run(command, cwd=directory, capture_output=True, text=True, env=env)
        deps = [os.path.normpath(os.path.join(directory, d)) for d in read_deps(depfile)]
        return item, result.returncode, result.stderr, deps

    roots = (source_root + os.sep, build + os.sep)
    present = {source for _, source, _, _ in work}

    def save_stamp():
        # Files that left the build are forgotten.
        kept = {k: v for k, v in stamp.items() if k in present}
        tmp = stamp_path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(kept, f)
        os.replace(tmp, stamp_path)

    failed = []
    done = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        for (program, source, args, directory), code, errors, deps in pool.map(check, todo):
            done += 1
            if done % 50 == 0:
                save_stamp()  # an interrupted run keeps what passed
            if code != 0:
                failed.append((program, source, errors))
                stamp.pop(source, None)
                print(f"{os.path.relpath(source)} ({program}) does not compile on its own", flush=True)
                continue
            # A header list naming files of another checkout (a compiler-cache
            # hit stored elsewhere) would not see edits here: no stamp, the
            # file is compiled (a cache hit) again next time.
            if any(not d.startswith(roots) for d in deps):
                stamp.pop(source, None)
                continue
            # The contents hashed before the compile: a file edited during the
            # run no longer matches, and is checked again next time.
            stamp[source] = {"key": key_of(hashes, args, source, deps), "deps": sorted(set(deps) - {source})}

    save_stamp()
    if not failed:
        # Only a run with every file passing is a record to keep: each file's
        # key in names of no checkout, for the next clone to start from.
        passed = {}
        for _, source, args, _ in work:
            known = stamp.get(source)
            name = portable.name(source)
            if not known or name is None:
                continue
            key = portable.key(hashes, args, source, known["deps"])
            if key is not None:
                passed[name] = {"key": key, "deps": sorted(portable.name(d) for d in known["deps"])}
        save_record(passed)

    seconds = time.monotonic() - started
    print(
        f"include check: {len(work)} test files, {len(todo)} compiled alone, "
        f"{len(work) - len(todo)} unchanged since they last passed, {seconds:.1f} s"
    )
    for program, source, errors in failed:
        print(f"\n{os.path.relpath(source)} ({program}) does not compile on its own:")
        lines = errors.splitlines()
        print("\n".join(lines[:40]) + ("\n..." if len(lines) > 40 else ""))
    if failed:
        print(f"\ninclude check: {len(failed)} test file(s) fail alone: include what they use")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
