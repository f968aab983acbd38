#!/usr/bin/env python3
"""Fails when a library reaches a layer above its own.

The libraries are layered (lowest first): kavri_midilib < kavri_devices <
kavri_presetio < kavri_connection < kavri_download < kavri_qcmn < kavri_panel
< (kavri_fwupdate | kavri_diagnostics | kavri_resources | kavri_presetbanks)
< kavri_app. A layer reaches a higher one only through an interface or a
signal, never by including its headers or linking its target. The images and
banks in resources/ are the shell's alone; tools/, tests/ and bench/ sit
outside the layers: no library reaches them, and their own files are not
checked.

Checked: every #include, quoted or angled, in the library folders' sources
(headers, sources, .inl/.ipp), resolved the way the compiler finds it (the
including file's folder first, then the repository root); every
target_link_libraries in their CMake files; and the table itself: each row
must name files that exist, and each source a library target builds must sit
in that target's row.

Usage: check_layers.py [ROOT]      check the tree at ROOT (default: the repository)
       check_layers.py --self-test  check that every planted bypass is found
"""

import os
import posixpath
import re
import sys
import tempfile

# Most specific prefix first: (path prefix, layer name, rank). Layers of the
# same rank sit side by side and may not reach each other either.
LAYERS = [
    ("midilib/", "kavri_midilib", 1),
    ("devices/", "kavri_devices", 2),
    ("cmn/qt/qcmn/presetio/", "kavri_presetio", 3),
    ("connection/", "kavri_connection", 4),
    ("rvk/fwupdate/HxFileDownloader.", "kavri_download", 5),
    ("cmn/qt/qcmn/", "kavri_qcmn", 6),
    ("panel/", "kavri_panel", 7),
    ("rvk/fwupdate/", "kavri_fwupdate", 8),
    ("diagnostics/", "kavri_diagnostics", 8),
    ("resources/HxPresetBanks.", "kavri_presetbanks", 8),
    ("resources/", "kavri_resources", 8),
    ("app/", "kavri_app", 9),
]

# Folders outside the layers that no library may include.
OUTSIDE = ("tools/", "tests/", "bench/")

SOURCE_SUFFIXES = (
    ".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".tpp", ".c", ".cc", ".cpp", ".cxx"
)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

CMAKE_COMMENT_OR_STRING = re.compile(r'"(?:\\.|[^"\\])*"|#\[(=*)\[.*?\]\1\]|#[^\n]*', re.S)
CMAKE_CALL = re.compile(r"\b(target_link_libraries|add_library)\s*\(([^)]*)\)", re.I)
CMAKE_TARGET = re.compile(r"Kavri::[\w-]+|\bkavri(?:[_-][\w-]*)?\b")
ADD_LIBRARY_KEYWORDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "EXCLUDE_FROM_ALL"}

RANKS = {name: rank for _, name, rank in LAYERS}


def layer_of(path):
    for prefix, name, rank in LAYERS:
        if path.startswith(prefix):
            return name, rank
    return None


def library_files(root):
    """Every file under the layers' top folders, as a root-relative path."""
    for top in sorted({prefix.split("/")[0] for prefix, _, _ in LAYERS}):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for file in sorted(files):
                yield os.path.relpath(os.path.join(folder, file), root).replace(os.sep, "/")


def resolve(root, path, quote, name):
    """The root-relative path the compiler would open for an include."""
    here = posixpath.dirname(path)
    beside = posixpath.normpath(posixpath.join(here, name))
    if quote == '"' and (
        os.path.isfile(os.path.join(root, beside)) or name.startswith(("./", "../"))
    ):
        return beside
    return posixpath.normpath(name)


def reach(own, target_path):
    """Why a file of layer `own` may not include target_path, or None."""
    if target_path.startswith(OUTSIDE):
        return f"{target_path.split('/')[0]}/, which sits outside the layers"
    target = layer_of(target_path)
    if target is None or target[0] == own[0] or target[1] < own[1]:
        return None
    return f"{target[0]}, which {own[0]} may not reach"


def include_violations(root, path, own):
    found = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, name = match.groups()
            why = reach(own, resolve(root, path, quote, name))
            if why:
                found.append(f"{path}:{number}: includes {name} ({why})")
    return found


def strip_cmake_comments(text):
    """The CMake text with comments blanked, keeping line numbers and strings."""

    def blank(match):
        token = match.group(0)
        return token if token.startswith('"') else re.sub(r"[^\n]", " ", token)

    return CMAKE_COMMENT_OR_STRING.sub(blank, text)


def target_name(token):
    return "kavri_" + token[len("Kavri::"):] if token.startswith("Kavri::") else token


def line_at(text, offset):
    return text.count("\n", 0, offset) + 1


def cmake_violations(root, path):
    folder = posixpath.dirname(path)
    own_folder = layer_of(path)
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        text = strip_cmake_comments(source.read())
    found = []
    for call in CMAKE_CALL.finditer(text):
        args_at = call.start(2)
        args = [(m.group(0), args_at + m.start()) for m in re.finditer(r"\S+", call.group(2))]
        if not args:
            continue
        owner = target_name(args[0][0])
        if call.group(1).lower() == "add_library":
            if len(args) > 1 and args[1][0] in ("ALIAS", "IMPORTED"):
                continue
            for token, offset in args[1:]:
                if token in ADD_LIBRARY_KEYWORDS or "$" in token:
                    continue
                placed = layer_of(posixpath.normpath(posixpath.join(folder, token)))
                if (placed and placed[0] != owner) or (not placed and owner in RANKS):
                    where = placed[0] if placed else "no layer"
                    found.append(
                        f"{path}:{line_at(text, offset)}: {token} is built into {owner}, "
                        f"but the layer table places it in {where}"
                    )
            continue
        own = (owner, RANKS[owner]) if owner in RANKS else own_folder
        if own is None:
            continue
        for token, offset in args[1:]:
            for linked in CMAKE_TARGET.findall(token):
                name = target_name(linked)
                if name == own[0]:
                    continue
                if name not in RANKS:
                    why = "a target outside the layers"
                elif RANKS[name] >= own[1]:
                    why = f"which {own[0]} may not reach"
                else:
                    continue
                found.append(f"{path}:{line_at(text, offset)}: {owner} links {linked} ({why})")
    return found


def violations(root):
    found = []
    files = list(library_files(root))
    for path in files:
        own = layer_of(path)
        if own and path.endswith(SOURCE_SUFFIXES):
            found += include_violations(root, path, own)
        elif posixpath.basename(path) == "CMakeLists.txt" or path.endswith(".cmake"):
            found += cmake_violations(root, path)
    for prefix, name, _ in LAYERS:
        if not any(path.startswith(prefix) for path in files):
            found.append(f"layer table: row {prefix} ({name}) names no file in the tree")
    return found


def write(root, path, text, append=False):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "a" if append else "w", encoding="utf-8") as out:
        out.write(text)


def row_file(prefix, suffix):
    return prefix + ("Base" + suffix if prefix.endswith("/") else suffix[1:])


def write_clean_tree(root):
    """A tree that reaches every lower layer in every allowed way."""
    folders = {}
    for prefix, name, rank in LAYERS:
        includes = "".join(
            f'#include "{row_file(lower, ".h")}"\n' for lower, _, below in LAYERS if below < rank
        )
        write(root, row_file(prefix, ".h"), "#pragma once\n#include <QString>\n")
        write(root, row_file(prefix, ".cpp"), f'#include "{row_file(prefix, ".h")}"\n{includes}')
        folders.setdefault(prefix[: prefix.rfind("/")], []).append((prefix, name, rank))
    for folder, rows in folders.items():
        text = ""
        for prefix, name, rank in rows:
            lower = " ".join(f"Kavri::{n[len('kavri_'):]}" for _, n, r in LAYERS if r < rank)
            source = posixpath.relpath(row_file(prefix, ".cpp"), folder)
            text += f"add_library({name} STATIC\n  {source}\n)\n"
            text += f"add_library(Kavri::{name[len('kavri_'):]} ALIAS {name})\n"
            text += f"target_link_libraries({name} PUBLIC {lower} Qt5::Core)\n" if lower else ""
        write(root, folder + "/CMakeLists.txt", text)
    write(root, "midilib/CMakeLists.txt", "# Never Kavri::app: tools link kavri_pedalsim.\n"
          "target_link_libraries(kavri_midilib PRIVATE # (not kavri_app)\n  Qt5::Core)\n", True)
    write(root, "midilib/Jack.cpp", "#include <jack/jack.h>\n")
    write(root, "devices/Up.cpp", '#include "../midilib/Base.h"\n#include <midilib/Base.h>\n')
    write(root, "rvk/fwupdate/Check.cpp", '#include "HxFileDownloader.h"\n#include "Base.h"\n')
    write(root, "app/Shell.cpp",
          '#include "resources/Base.h"\n#include "resources/HxPresetBanks.h"\n')
    write(root, "app/CMakeLists.txt", "add_executable(kavri main.cpp)\n"
          "target_link_libraries(kavri PRIVATE Kavri::app)\n", True)
    write(root, "tests/T.cpp", '#include "app/Base.h"\n#include "tools/pedalsim/Sim.h"\n')
    write(root, "tools/pedalsim/Sim.cpp", '#include "app/Base.h"\n')


# (what is planted, {path: its new text, or None to delete it}, start of the one finding)
PLANTED = [
    ("quoted include", {"devices/Bad.cpp": '#include "connection/Base.h"\n'}, "devices/Bad.cpp:1:"),
    ("angled include", {"devices/Bad.cpp": "#include <panel/Base.h>\n"}, "devices/Bad.cpp:1:"),
    ("relative include", {"devices/Bad.cpp": '\n#include "../connection/Base.h"\n'},
     "devices/Bad.cpp:2:"),
    ("relative into the parent folder's layer",
     {"cmn/qt/qcmn/presetio/Bad.cpp": '#include "../Base.h"\n'}, "cmn/qt/qcmn/presetio/Bad.cpp:1:"),
    ("path climbing back out", {"connection/Bad.h": '#include "devices/../app/Base.h"\n'},
     "connection/Bad.h:1:"),
    ("bare include beside it in a shared folder",
     {"rvk/fwupdate/HxFileDownloader.cpp": '#include "Base.h"\n'},
     "rvk/fwupdate/HxFileDownloader.cpp:1:"),
    (".inl file", {"connection/Bad.inl": '#include "app/Base.h"\n'}, "connection/Bad.inl:1:"),
    (".ipp file", {"midilib/Bad.ipp": '#include "devices/Base.h"\n'}, "midilib/Bad.ipp:1:"),
    ("side by side", {"diagnostics/Bad.cpp": '#include "rvk/fwupdate/Base.h"\n'},
     "diagnostics/Bad.cpp:1:"),
    ("resources from a library", {"panel/Bad.cpp": '#include "resources/Base.h"\n'},
     "panel/Bad.cpp:1:"),
    ("tools from a library", {"connection/Bad.cpp": '#include "tools/pedalsim/Sim.h"\n'},
     "connection/Bad.cpp:1:"),
    ("tests from the shell", {"app/Bad.cpp": '#include <tests/support/Http.h>\n'},
     "app/Bad.cpp:1:"),
    ("upward link",
     {"devices/CMakeLists.txt": "add_library(kavri_devices STATIC Base.cpp)\n"
                                "target_link_libraries(kavri_devices\n"
                                "  PUBLIC Kavri::midilib\n  PRIVATE Kavri::panel)\n"},
     "devices/CMakeLists.txt:4:"),
    ("upward link written elsewhere, command in capitals",
     {"app/CMakeLists.txt": "add_library(kavri_app STATIC Base.cpp)\n"
                            "TARGET_LINK_LIBRARIES(kavri_midilib PRIVATE kavri_app)\n"},
     "app/CMakeLists.txt:2:"),
    ("link to a tool's target",
     {"panel/CMakeLists.txt": "add_library(kavri_panel STATIC Base.cpp)\n"
                              "target_link_libraries(kavri_panel PRIVATE kavri_pedalsim)\n"},
     "panel/CMakeLists.txt:2:"),
    ("stale row",
     {"rvk/fwupdate/HxFileDownloader.h": None, "rvk/fwupdate/HxFileDownloader.cpp": None},
     "layer table: row rvk/fwupdate/HxFileDownloader."),
    ("file built into a target its row does not name",
     {"rvk/fwupdate/Limits.h": "#pragma once\n",
      "rvk/fwupdate/CMakeLists.txt": "add_library(kavri_download STATIC\n"
                                      "  HxFileDownloader.cpp\n  Limits.h\n)\n"
                                      "add_library(kavri_fwupdate STATIC Base.cpp)\n"},
     "rvk/fwupdate/CMakeLists.txt:3:"),
]


def self_test():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        write_clean_tree(root)
        found = violations(root)
        if found:
            failures.append("the clean tree fails:\n    " + "\n    ".join(found))
    for what, edits, expected in PLANTED:
        with tempfile.TemporaryDirectory() as root:
            write_clean_tree(root)
            for path, text in edits.items():
                if text is None:
                    os.remove(os.path.join(root, path))
                else:
                    write(root, path, text)
            found = violations(root)
            if len(found) != 1 or not found[0].startswith(expected):
                failures.append(
                    f"{what}: expected {expected}, found:\n    " + "\n    ".join(found)
                )
    if failures:
        print("layer check self-test failed:", *failures, sep="\n  ")
        return 1
    print("layer check self-test passed: the clean tree holds, each planted bypass is found")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} finding(s): a library reaches a higher layer or the table is stale")
        return 1
    print("layers hold: no include or link reaches a higher layer")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
