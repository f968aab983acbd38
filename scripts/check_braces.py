#!/usr/bin/env python3
"""Fails when an if/else/for/while/do body of our own code has no braces.

clang-tidy's readability-braces-around-statements (the one check in
.clang-tidy) runs over every source of ours in the build's
compile_commands.json, and over the headers of ours those sources include.
Generated files in the build folder are not ours. The sources need a
configured and built tree (some include the moc files the build writes).

Usage: check_braces.py [PATH...]         check the tree, or only PATH (folders or files)
       check_braces.py --fix [PATH...]   brace every body in the tree (or PATH), clang-format
                                         the files changed, then check them
       check_braces.py --self-test      check that a planted unbraced body is found and fixed
Options: --build DIR (default $KAVRI_BUILD_DIR or build/), --jobs N (default $KAVRI_JOBS or
         every processor)
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

CHECK = "readability-braces-around-statements"
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
FINDING = re.compile(r"^(/[^:]+):(\d+):(\d+): warning: .*\[" + re.escape(CHECK) + r"\]$")
ERROR = re.compile(r"^(/[^:]+):(\d+):(\d+): (?:fatal )?error: ")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def tracked_sources(root):
    """Repository-relative paths of our C and C++ files: what git tracks or
    would track in a checkout, every file below root elsewhere."""
    try:
        out = subprocess.run(
            ["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True, text=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        out = []
        for folder, _, files in os.walk(root):
            out += [os.path.relpath(os.path.join(folder, f), root) for f in files]
    return {p for p in out if p.endswith(SOURCE_SUFFIXES) and os.path.isfile(os.path.join(root, p))}


def under(path, wanted):
    """Whether path is one of the wanted files or folders (all when none)."""
    return not wanted or any(path == w or path.startswith(w.rstrip("/") + "/") for w in wanted)


def select(root, wanted):
    return {p for p in tracked_sources(root) if under(p, wanted)}


def translation_units(root, build, selected):
    """The selected sources the build compiles, each once."""
    database = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(database):
        sys.exit(f"check_braces: no {database}: configure and build first (scripts/build.sh)")
    with open(database) as f:
        entries = json.load(f)
    units = set()
    for e in entries:
        path = os.path.relpath(os.path.normpath(os.path.join(e["directory"], e["file"])), root)
        if path in selected:
            units.add(path)
    return sorted(units)


def header_filter(root, selected):
    """The selected headers, and nothing else, so that a fix touches no other."""
    headers = sorted(p for p in selected if not p.endswith((".c", ".cc", ".cpp", ".cxx")))
    return "^" + re.escape(root.rstrip("/") + "/") + "(" + "|".join(map(re.escape, headers)) + ")$"


def tidy(root, build, units, selected, jobs, fixes_dir=None):
    """Runs the check over units; returns (findings, errors): findings as
    sorted repository-relative "path:line:column" of selected files."""
    config = os.path.join(root, ".clang-tidy")
    base = ["clang-tidy", "-p", build, "--quiet", f"--config-file={config}",
            f"--header-filter={header_filter(root, selected)}",
            # The compiler's own warnings are the builds' business, not this check's.
            "--extra-arg=-Wno-error"]

    def run(indexed):
        i, unit = indexed
        command = list(base)
        if fixes_dir:
            command.append(f"--export-fixes={os.path.join(fixes_dir, f'{i}.yaml')}")
        command.append(os.path.join(root, unit))
        done = subprocess.run(command, capture_output=True, text=True)
        return unit, done.returncode, done.stdout + done.stderr

    findings, errors = set(), []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for unit, code, output in pool.map(run, enumerate(units)):
            unit_errors = []
            for line in output.splitlines():
                m = FINDING.match(line)
                if m:
                    path = os.path.relpath(m.group(1), root)
                    if path in selected:
                        findings.add((path, int(m.group(2)), int(m.group(3))))
                elif ERROR.match(line):
                    unit_errors.append(line)
            if code != 0 and not unit_errors:
                unit_errors.append(f"{unit}: clang-tidy exited with {code}\n{output}")
            errors += unit_errors
    return sorted(findings), errors


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def fix(root, build, units, selected, jobs):
    """Braces every body in the selected files and clang-formats the files
    that changed; returns the files changed."""
    before = {p: digest(os.path.join(root, p)) for p in selected}
    with tempfile.TemporaryDirectory() as fixes_dir:
        _, errors = tidy(root, build, units, selected, jobs, fixes_dir)
        if errors:
            return None, errors
        # One replacement per body however many units include its header.
        subprocess.run(["clang-apply-replacements", fixes_dir], check=True)
    changed = sorted(p for p in selected if digest(os.path.join(root, p)) != before[p])
    if changed:
        subprocess.run(["clang-format", "-i", "--style=file"] +
                       [os.path.join(root, p) for p in changed], check=True)
    return changed, []


def report(findings, errors):
    for line in errors:
        print(line, file=sys.stderr)
    for path, line, column in findings:
        print(f"{path}:{line}:{column}: body without braces")
    if errors:
        print("check_braces: clang-tidy could not read every source (above)", file=sys.stderr)
    if findings:
        print(f"check_braces: {len(findings)} bodies without braces "
              f"(scripts/check_braces.py --fix braces them)", file=sys.stderr)
    return 1 if findings or errors else 0


def main_check(root, build, wanted, jobs, do_fix):
    selected = select(root, wanted)
    units = translation_units(root, build, selected)
    if not units:
        sys.exit("check_braces: none of the files asked for is compiled in " + build)
    if do_fix:
        changed, errors = fix(root, build, units, selected, jobs)
        if errors:
            return report([], errors)
        print(f"check_braces: braced and formatted {len(changed)} files")
        for path in changed:
            print("  " + path)
    findings, errors = tidy(root, build, units, selected, jobs)
    code = report(findings, errors)
    if code == 0:
        print(f"check_braces: every body braced in {len(selected)} files "
              f"({len(units)} compiled)")
    return code


SELF_TEST_FILES = {
    # Bodies of every kind without braces, in a source and in its header.
    "lib/planted.h": "#pragma once\ninline int sign(int v)\n{\n    if (v < 0)\n"
                     "        return -1;\n    return v > 0;\n}\n",
    "lib/planted.cpp": '#include "lib/planted.h"\nint f(int n)\n{\n    int s = 0;\n'
                       "    for (int i = 0; i < n; ++i)\n        s += sign(i);\n"
                       "    while (s > 10)\n        --s;\n    if (s == 3)\n        s = 4;\n"
                       "    else if (s == 5)\n        s = 6;\n    else\n        s = 7;\n"
                       "    do\n        ++s;\n    while (s < 0);\n    return s;\n}\n",
    # Braced already: nothing to find but what its header brings.
    "lib/clean.cpp": '#include "lib/planted.h"\nint g(int n)\n{\n    if (n) {\n'
                     "        return sign(n);\n    }\n    return 0;\n}\n",
    # Unbraced, in a folder of its own.
    "later/skipped.cpp": "int h(int n)\n{\n    if (n)\n        return 1;\n    return 0;\n}\n",
}


def self_test(jobs):
    ok = True

    def expect(what, condition):
        nonlocal ok
        print(("ok    " if condition else "FAIL  ") + what)
        ok = ok and condition

    with tempfile.TemporaryDirectory() as scratch:
        for path, text in SELF_TEST_FILES.items():
            os.makedirs(os.path.join(scratch, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(scratch, path), "w") as f:
                f.write(text)
        shutil.copy(os.path.join(ROOT, ".clang-tidy"), scratch)
        shutil.copy(os.path.join(ROOT, ".clang-format"), scratch)
        build = os.path.join(scratch, "build")
        os.mkdir(build)
        units = [p for p in SELF_TEST_FILES if p.endswith(".cpp")]
        with open(os.path.join(build, "compile_commands.json"), "w") as f:
            json.dump([{"directory": build, "file": os.path.join(scratch, p),
                        "command": f"c++ -std=c++17 -I{scratch} -c {os.path.join(scratch, p)}"}
                       for p in units], f)
        selected = select(scratch, [])
        units_all = translation_units(scratch, build, selected)
        findings, errors = tidy(scratch, build, units_all, selected, jobs)
        found = {(p, line) for p, line, _ in findings}
        expect("clang-tidy reads every planted source", not errors)
        expect("the header's unbraced if is found", ("lib/planted.h", 4) in found)
        expect("every unbraced for, while, if, else if, else and do in the source is found",
               {line for p, line in found if p == "lib/planted.cpp"} == {5, 7, 9, 11, 13, 15})
        expect("a braced source passes", not any(p == "lib/clean.cpp" for p, _ in found))
        expect("a source in another folder is found", ("later/skipped.cpp", 3) in found)
        expect("a folder asked for alone is checked alone",
               {p for p, _, _ in tidy(scratch, build, units_all, select(scratch, ["later"]),
                                      jobs)[0]} == {"later/skipped.cpp"})

        changed, errors = fix(scratch, build, units_all, selected, jobs)
        expect("the fix changes exactly the unbraced files",
               not errors and changed == ["later/skipped.cpp", "lib/planted.cpp",
                                          "lib/planted.h"])
        findings, errors = tidy(scratch, build, units_all, selected, jobs)
        expect("after the fix every body is braced", not findings and not errors)
        with open(os.path.join(scratch, "lib/planted.h")) as f:
            expect("a header included twice gets one pair of braces",
                   f.read().count("{") == 2)
        formatted = subprocess.run(["clang-format", "--dry-run", "-Werror", "--style=file"] +
                                   [os.path.join(scratch, p) for p in changed],
                                   capture_output=True, text=True)
        expect("the fixed files are formatted", formatted.returncode == 0)
        compiled = subprocess.run(["c++", "-std=c++17", "-fsyntax-only", f"-I{scratch}",
                                   os.path.join(scratch, "lib/planted.cpp")],
                                  capture_output=True, text=True)
        expect("the fixed source still compiles", compiled.returncode == 0)
    print("self-test " + ("passed" if ok else "FAILED"))
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("Usage:")[1])
    parser.add_argument("paths", nargs="*")
    parser.add_argument("--fix", action="store_true")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("--build", default=os.environ.get("KAVRI_BUILD_DIR",
                                                          os.path.join(ROOT, "build")))
    parser.add_argument("--jobs", type=int,
                        default=int(os.environ.get("KAVRI_JOBS", 0)) or os.cpu_count())
    args = parser.parse_args()
    if args.self_test:
        return self_test(args.jobs)
    wanted = [os.path.relpath(os.path.abspath(p), ROOT) for p in args.paths]
    bad = [p for p in wanted if p.startswith("..") or not os.path.exists(os.path.join(ROOT, p))]
    if bad:
        sys.exit("check_braces: not in the repository: " + ", ".join(bad))
    return main_check(ROOT, os.path.abspath(args.build), wanted, args.jobs, args.fix)


if __name__ == "__main__":
    sys.exit(main())
