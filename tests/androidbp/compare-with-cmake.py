#!/usr/bin/python3
"""Compares, module by module, what the Android.bp files say with what CMake builds.

Reads the CMake side (written by cmake/ZyrcamBuildDescription.cmake at generate time), the Soong
side (the properties that Soong resolved for each variant, written by soongcheck), the table that
pairs CMake targets with Android.bp modules, and TEST_MAPPING. For every pair whose CMake target is
configured in this build, and for each variant (device, host) of the module:

  - the source files are the same;
  - the flags that keep the arithmetic exact and the warnings on are the same (fast-math and
    contraction settings, warnings, visibility, semantic interposition, the macro prefix map that
    makes the source paths of log lines relative to the project), -Werror is in Android.bp, and so
    is the language standard;
  - the linker version script is the same;
  - the exported include folders are the same (with those of the libraries exported in turn).

Every CMake target of the project and every module of the Android.bp files must be in the table,
and TEST_MAPPING's presubmit must name every cc_test module and nothing else. The vendor document's
table of module sets must hold every module once, and say what each set needs from the others and
from the platform tree, as the modules do.

The two builds' dependencies are checked as well, since neither the parser nor Soong's factories
link anything:

  - the CMake targets depend on each other one way only: CMake links static libraries that
    depend on each other in a cycle, Soong refuses such modules;
  - the project targets that a compared target links have modules;
  - a module that links (a binary, a test, a shared library) names every static and shared library
    its static libraries need, as Soong links a module's own libraries only, not those of its
    static libraries;
  - every static library module is linked by some module.

Prints one line for each difference and exits 1 if there is any.
"""

import argparse
import json
import os
import posixpath
import re
import sys

# Flags that decide exactness and warnings; every other flag is a build system's own business
# (optimisation, debug information, sanitizers, the sysroot).
RELEVANT_FLAG = re.compile(
    r"^-(W(?!l,).*|ffp-contract=.*|f(no-)?fast-math|Ofast|f(no-)?unsafe-math-optimizations"
    r"|f(no-)?associative-math|f(no-)?reciprocal-math|f(no-)?finite-math-only"
    r"|fvisibility.*|f(no-)?semantic-interposition|fmacro-prefix-map=.*)$")
MACRO_PREFIX_MAP = "-fmacro-prefix-map="


class Differences:
    def __init__(self):
        self.lines = []

    def add(self, where, text):
        self.lines.append(f"{where}: {text}")


VARIANTS = ("device", "host")


def read_pairs(path):
    """The table: (CMake target or None, Android.bp module or None, variants, line number)."""
    pairs = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            variants = fields[2].split(",") if len(fields) == 3 else list(VARIANTS)
            if len(fields) not in (2, 3) or not set(variants) <= set(VARIANTS):
                sys.exit(f"{path}:{number}: expected '<CMake target> <Android.bp module> "
                         "[device,host]', with - for none")
            target, module = (None if name == "-" else name for name in fields[:2])
            pairs.append((target, module, variants, number))
    return pairs


def read_test_mapping(path):
    """TEST_MAPPING is JSON that may hold // comments on lines of their own."""
    with open(path, encoding="utf-8") as mapping:
        text = "".join(line for line in mapping if not line.lstrip().startswith("//"))
    return json.loads(text)


def relevant_flags(flags, macro_root):
    """The flags that matter, with the macro prefix map's source root written as <root>."""
    chosen = set()
    for flag in flags:
        if not RELEVANT_FLAG.match(flag):
            continue
        if flag.startswith(MACRO_PREFIX_MAP):
            old, _, new = flag[len(MACRO_PREFIX_MAP):].rpartition("=")
            if old.rstrip("/") == macro_root:
                old = "<root>/"
            flag = f"{MACRO_PREFIX_MAP}{old}={new}"
        chosen.add(flag)
    return chosen


def cmake_language_standard(target):
    levels = [int(feature[len("cxx_std_"):]) for feature in target.get("compile_features", [])
              if feature.startswith("cxx_std_")]
    if not levels:
        return ""
    prefix = "gnu++" if target.get("cxx_extensions", True) else "c++"
    return f"{prefix}{max(levels)}"


def in_module(module, path):
    return posixpath.normpath(posixpath.join(module["dir"], path))


def soong_sources(modules, module, variant_name, variant):
    """The files a variant compiles: its srcs (filegroups expanded) less exclude_srcs, with the
    sources of the static libraries it takes whole (as CMake builds an object library in)."""
    def expand(paths):
        files = set()
        for path in paths or []:
            if path.startswith(":"):
                group = modules.get(path[1:])
                files |= {in_module(group, src) for src in group["srcs"]} if group else {path}
            else:
                files.add(in_module(module, path))
        return files

    sources = expand(variant["srcs"]) - expand(variant["exclude_srcs"])
    for library in variant["whole_static_libs"] or []:
        whole = modules.get(library)
        if whole and variant_name in whole["variants"]:
            sources |= soong_sources(modules, whole, variant_name, whole["variants"][variant_name])
    return sources


def soong_exported_dirs(modules, name, variant_name, seen=None):
    """The folders a module exports: its own and those of the libraries it exports in turn."""
    seen = set() if seen is None else seen
    if name in seen or name not in modules:
        return set()  # a platform module: not part of this tree
    seen.add(name)
    module = modules[name]
    variant = module["variants"].get(variant_name)
    if variant is None:
        return set()
    dirs = {in_module(module, path) for path in variant["export_include_dirs"] or []}
    for library in (variant["export_header_lib_headers"] or []) + \
            (variant["export_shared_lib_headers"] or []) + \
            (variant.get("export_static_lib_headers") or []):
        dirs |= soong_exported_dirs(modules, library, variant_name, seen)
    return dirs


def cmake_exported_dirs(target, source_dir, binary_dir):
    """The exported include folders in the source tree. Folders of the build tree hold generated
    headers, which Android.bp exports through its generated-header modules instead."""
    dirs = set()
    for path in target.get("interface_include_directories", []):
        if not path:
            continue
        if binary_dir and not os.path.relpath(path, binary_dir).startswith(".."):
            continue
        relative = os.path.relpath(path, source_dir)
        if not relative.startswith(".."):
            dirs.add(relative.replace(os.sep, "/"))
    return dirs


def describe(items):
    return ", ".join(sorted(items)) or "nothing"


def compare_set(differences, where, what, cmake_side, bp_side):
    if cmake_side == bp_side:
        return
    only_cmake = cmake_side - bp_side
    only_bp = bp_side - cmake_side
    if only_cmake:
        differences.add(where, f"{what} only in CMake: {describe(only_cmake)}")
    if only_bp:
        differences.add(where, f"{what} only in Android.bp: {describe(only_bp)}")


def compare_pair(differences, cmake, modules, tree_path, target_name, module_name, variants):
    target = cmake["targets"][target_name]
    module = modules[module_name]
    compared = {name: module["variants"][name] for name in variants if name in module["variants"]}
    if not compared and module["type"] != "cc_defaults":
        differences.add(module_name, f"Soong made no {' or '.join(variants)} variant of it")
    source_dir = cmake["source_dir"]
    for variant_name, variant in sorted(compared.items()):
        where = f"{target_name} / {module_name} ({variant_name})"
        if target["type"] != "INTERFACE_LIBRARY":
            compare_set(differences, where, "sources", set(target["sources"]),
                        soong_sources(modules, module, variant_name, variant))

            bp_flags = (variant["cflags"] or []) + (variant["cppflags"] or [])
            if "-Werror" not in bp_flags:
                differences.add(where, "-Werror missing from Android.bp")
            cmake_flags = relevant_flags(target["compile_options"] + target["property_flags"],
                                         source_dir.rstrip("/"))
            bp_relevant = relevant_flags(bp_flags, tree_path.rstrip("/"))
            # CMake adds -Werror only where ZYRCAM_WERROR is on; Android.bp always has it.
            if not cmake["werror"]:
                bp_relevant.discard("-Werror")
            compare_set(differences, where, "exactness and warning flags", cmake_flags,
                        bp_relevant)

            standard = cmake_language_standard(target)
            if standard != variant["cpp_std"]:
                differences.add(where, f"language standard: CMake {standard or 'default'}, "
                                       f"Android.bp cpp_std {variant['cpp_std'] or 'default'}")

            bp_script = {in_module(module, variant["version_script"])} \
                if variant["version_script"] else set()
            compare_set(differences, where, "version script", set(target["version_scripts"]),
                        bp_script)

        compare_set(differences, where, "exported include folders",
                    cmake_exported_dirs(target, source_dir, cmake.get("binary_dir")),
                    soong_exported_dirs(modules, module_name, variant_name))


LINKING_TYPES = ("cc_binary", "cc_binary_host", "cc_test", "cc_test_host", "cc_fuzz",
                 "cc_library_shared", "cc_library_host_shared", "cc_library")
STATIC_TYPES = ("cc_library_static", "cc_library_host_static")
# The libraries that Soong adds to a module of a type itself (a test's GoogleTest).
IMPLICIT_LIBRARIES = {"cc_test": {"libgtest", "libgtest_main"},
                      "cc_test_host": {"libgtest", "libgtest_main"}}


def find_cycle(graph):
    """One cycle of the graph {node: [successors]} as a list of nodes (first repeated), or None."""
    state = {}  # node -> 1 on the current path, 2 done

    def visit(node, path):
        state[node] = 1
        path.append(node)
        for successor in graph.get(node, []):
            if state.get(successor) == 1:
                return path[path.index(successor):] + [successor]
            if successor not in state:
                cycle = visit(successor, path)
                if cycle:
                    return cycle
        path.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node, [])
            if cycle:
                return cycle
    return None


def check_cmake_cycle(differences, cmake):
    cycle = find_cycle(cmake["links"])
    if cycle:
        differences.add("CMake", "targets that depend on each other in a cycle, which Soong "
                                 f"refuses: {' -> '.join(cycle)}")


def module_deps(variant, kinds=("static_libs", "whole_static_libs", "shared_libs", "header_libs")):
    deps = []
    for kind in kinds:
        deps += variant[kind] or []
    return deps


def check_pair_dependencies(differences, cmake, module_of, target_name, module_name):
    """The project targets that the CMake target links have modules. (Which module stands for one
    differs by image, e.g. a stand-in's headers module; Soong's factories check that those exist.)"""
    for dependency in cmake["links"].get(target_name, []):
        if dependency not in module_of:
            continue  # not in the table: reported once, as such
        if module_of[dependency] is None:
            differences.add(f"{target_name} / {module_name}",
                            f"CMake links {dependency}, which has no Android.bp module")


def static_needs(modules, name, variant_name, seen):
    """What linking the static library `name` needs besides it: the static libraries it names and
    theirs in turn, and the shared libraries of each."""
    needs = set()
    module = modules.get(name)
    if module is None or name in seen:
        return needs
    seen.add(name)
    variant = module["variants"].get(variant_name)
    if variant is None:
        return needs
    for library in variant["static_libs"] or []:
        needs.add(library)
        needs |= static_needs(modules, library, variant_name, seen)
    for library in variant["whole_static_libs"] or []:
        needs |= static_needs(modules, library, variant_name, seen)
    needs.update(variant["shared_libs"] or [])
    return needs


def check_link_closure(differences, modules):
    linked = set()
    for name, module in sorted(modules.items()):
        for variant_name, variant in sorted(module["variants"].items()):
            linked.update((variant["static_libs"] or []) + (variant["whole_static_libs"] or []))
            if module["type"] not in LINKING_TYPES:
                continue
            named = set(module_deps(variant, ("static_libs", "whole_static_libs", "shared_libs")))
            needed = set()
            for library in module_deps(variant, ("static_libs", "whole_static_libs")):
                needed |= static_needs(modules, library, variant_name, set())
            missing = needed - named - IMPLICIT_LIBRARIES.get(module["type"], set()) - {name}
            if missing:
                differences.add(f"{name} ({variant_name})",
                                "links static libraries that need what it does not name "
                                f"(Soong does not link them in turn): {describe(missing)}")
    for name, module in sorted(modules.items()):
        if module["type"] in STATIC_TYPES and name not in linked:
            differences.add(name, "static library that no module links")


LIBRARY_KINDS = ("static_libs", "whole_static_libs", "shared_libs", "header_libs")
MODULE_SET_HEADING = "## Module sets and what each needs"


def read_module_sets(path):
    """The vendor document's table of module sets: (line number, set, modules column's names,
    sets needed, platform libraries needed in every variant, those needed on a device only)."""
    rows = []
    with open(path, encoding="utf-8") as document:
        lines = document.read().split("\n")
    if MODULE_SET_HEADING not in lines:
        sys.exit(f"{path}: no section '{MODULE_SET_HEADING}'")
    number = lines.index(MODULE_SET_HEADING) + 1
    for number, line in enumerate(lines[number:], number + 1):
        if line.startswith("## "):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.startswith("|") or len(cells) != 4 or set(cells[0]) <= set("-") \
                or cells[0] == "Module set":
            continue
        name, members, sets, platform = cells
        everywhere, _, device = platform.partition("on a device")
        rows.append((number, name, re.findall(r"`([^`]+)`", members),
                     set() if sets == "none" else {part.strip() for part in sets.split(",")},
                     set(re.findall(r"`([^`]+)`", everywhere)),
                     set(re.findall(r"`([^`]+)`", device))))
    if not rows:
        sys.exit(f"{path}: no rows under '{MODULE_SET_HEADING}'")
    return rows


def check_module_sets(differences, path, modules):
    """Every module in exactly one set; each set's needs outside itself as the table says."""
    rows = read_module_sets(path)
    set_of = {}
    named = {member for row in rows for member in row[2] if not member.endswith("/")}
    for number, name, members, _, _, _ in rows:
        for member in members:
            if member.endswith("/"):
                folder = member.rstrip("/") or "."
                found = [module for module, description in modules.items()
                         if description["dir"] == folder and module not in named]
                if not found:
                    differences.add(f"{path}:{number}", f"{member}: no module in that folder")
            elif member in modules:
                found = [member]
            else:
                differences.add(f"{path}:{number}", f"{member}: no such module")
                continue
            for module in found:
                if module in set_of:
                    differences.add(f"{path}:{number}",
                                    f"{module} is in the sets {set_of[module]} and {name}")
                set_of[module] = name
    for module in sorted(set(modules) - set(set_of)):
        differences.add(path, f"module {module} ({modules[module]['dir']}/Android.bp) is in no set")
    for number, name, _, sets, everywhere, device in rows:
        needed_sets, needed = set(), {"device": set(), "host": set()}
        for module, description in modules.items():
            if set_of.get(module) != name:
                continue
            for variant_name, variant in description["variants"].items():
                for library in module_deps(variant, LIBRARY_KINDS):
                    if library in modules:
                        if set_of.get(library, name) != name:
                            needed_sets.add(set_of[library])
                    else:
                        needed[variant_name].add(library)
        where = f"{path}:{number} ({name})"
        if needed_sets != sets:
            differences.add(where, f"needs the sets {describe(needed_sets)}, "
                                   f"the table says {describe(sets)}")
        device_only = needed["device"] - needed["host"]
        listed = everywhere | device
        if listed != needed["device"] | needed["host"] or device != device_only:
            differences.add(where, "needs from the platform tree "
                                   f"{describe(needed['host'] | (needed['device'] - device_only))}"
                                   f", on a device {describe(device_only)}; "
                                   f"the table says {describe(everywhere)}, on a device "
                                   f"{describe(device)}")


def check_test_mapping(differences, mapping, modules):
    tests = {name for name, module in modules.items() if module["type"] == "cc_test"}
    presubmit = mapping.get("presubmit", [])
    named = {entry.get("name") for entry in presubmit}
    for name in sorted(named - tests):
        differences.add("TEST_MAPPING", f"presubmit names {name}, which is no cc_test module")
    for name in sorted(tests - named):
        differences.add("TEST_MAPPING", f"cc_test module {name} is not in presubmit")
    for name in sorted(tests):
        suites = set()
        for variant in modules[name]["variants"].values():
            suites.update(variant["test_suites"] or [])
        if "device-tests" not in suites:
            differences.add(name, "test_suites lacks device-tests")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cmake", required=True, help="the CMake side (JSON)")
    parser.add_argument("--soong", required=True, help="the Soong side (JSON from soongcheck)")
    parser.add_argument("--pairs", required=True, help="the table of CMake targets and modules")
    parser.add_argument("--test-mapping", required=True, help="the TEST_MAPPING file")
    parser.add_argument("--vendor-doc", required=True,
                        help="the vendor document, whose table lists the module sets")
    args = parser.parse_args()

    with open(args.cmake, encoding="utf-8") as cmake_file:
        cmake = json.load(cmake_file)
    with open(args.soong, encoding="utf-8") as soong_file:
        soong = json.load(soong_file)
    modules = {module["name"]: module for module in soong["modules"]}
    pairs = read_pairs(args.pairs)
    differences = Differences()

    listed_targets = {target for target, _, _, _ in pairs if target}
    listed_modules = {module for _, module, _, _ in pairs if module}
    for target in sorted(set(cmake["all_targets"]) - listed_targets):
        differences.add(args.pairs, f"CMake target {target} is not in the table")
    for module in sorted(set(modules) - listed_modules):
        differences.add(args.pairs, f"Android.bp module {module} is not in the table")

    check_cmake_cycle(differences, cmake)
    check_link_closure(differences, modules)
    module_of = {target: module for target, module, _, _ in pairs if target}

    compared = 0
    for target, module, variants, number in pairs:
        where = f"{args.pairs}:{number}"
        if module and module not in modules:
            differences.add(where, f"no Android.bp module {module}")
            continue
        if not target or not module:
            continue
        if target not in cmake["targets"]:
            if target in cmake["all_targets"]:
                differences.add(where, f"CMake target {target} was not described")
            continue  # not configured in this build (fuzz targets outside the fuzz preset)
        compare_pair(differences, cmake, modules, soong["tree_path"], target, module, variants)
        check_pair_dependencies(differences, cmake, module_of, target, module)
        compared += 1

    check_test_mapping(differences, read_test_mapping(args.test_mapping), modules)
    check_module_sets(differences, args.vendor_doc, modules)

    for line in differences.lines:
        print(line)
    print(f"{compared} CMake targets compared with their Android.bp modules, "
          f"{len(differences.lines)} differences")
    return 1 if differences.lines else 0


if __name__ == "__main__":
    sys.exit(main())
