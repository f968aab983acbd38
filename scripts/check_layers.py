#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The libraries are layered (lowest first): kavri_midilib < kavri_devices <
kavri_presetio < kavri_connection < kavri_download < kavri_qcmn < kavri_panel
< (kavri_fwupdate | kavri_diagnostics) < kavri_app. A layer reaches a higher
one only through an interface or a signal, never by including its headers.
Tools, tests and benchmarks sit outside the layers and are not checked.

Usage: check_layers.py [ROOT]      check the tree at ROOT (default: the repository)
       check_layers.py --self-test  check that a planted upward include is found
"""

import os
import re
import sys
import tempfile

# Most specific prefix first: (path prefix, layer name, rank). Layers of the
# same rank sit side by side and may not include each other either.
LAYERS = [
    ("midilib/", "kavri_midilib", 1),
    ("devices/", "kavri_devices", 2),
    ("cmn/qt/qcmn/presetio/", "kavri_presetio", 3),
    ("connection/", "kavri_connection", 4),
    ("rvk/fwupdate/HxFileDownloader.", "kavri_download", 5),
    ("rvk/fwupdate/HxDownloadLimits.", "kavri_download", 5),
    ("cmn/qt/qcmn/", "kavri_qcmn", 6),
    ("panel/", "kavri_panel", 7),
    ("rvk/fwupdate/", "kavri_fwupdate", 8),
    ("diagnostics/", "kavri_diagnostics", 8),
    ("app/", "kavri_app", 9),
]

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(path):
    for prefix, name, rank in LAYERS:
        if path.startswith(prefix):
            return name, rank
    return None


def violations(root):
    found = []
    for top in sorted({prefix.split("/")[0] for prefix, _, _ in LAYERS}):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, file)
                path = os.path.relpath(full, root).replace(os.sep, "/")
                own = layer_of(path)
                if own is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = layer_of(match.group(1))
                        if target is None or target == own:
                            continue
                        if target[1] >= own[1]:
                            found.append(
                                f"{path}:{number}: includes {match.group(1)} "
                                f"({target[0]}) from {own[0]}, which may not reach it"
                            )
    return found


def self_test():
    with tempfile.TemporaryDirectory() as root:
        def write(path, text):
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)

        write("midilib/A.h", "#pragma once\n")
        write("connection/C.h", '#include "midilib/A.h"\n#include "devices/B.h"\n')
        write("devices/B.h", '#include "midilib/A.h"\n')
        write("devices/Bad.cpp", '#include "devices/B.h"\n#include "connection/C.h"\n')
        write("diagnostics/D.cpp", '#include "rvk/fwupdate/E.h"\n')
        write("tests/T.cpp", '#include "app/Main.h"\n')
        found = violations(root)
        expected = ["devices/Bad.cpp:2:", "diagnostics/D.cpp:1:"]
        if [line.split(" ")[0] for line in found] != expected:
            print("self-test failed, found:", *found, sep="\n  ")
            return 1
    print("layer check self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) reach a higher layer")
        return 1
    print("layers hold: no include reaches a higher layer")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
