#!/usr/bin/env bash
# Does what README.md says, as a reader would, in a copy of the source tree (outside it, in a
# temporary folder) and with HOME in a scratch folder:
#   - a block introduced by a line "`PATH`:" is written to PATH;
#   - every ```sh block is run, in order, in one shell (set -euo pipefail);
#   - in a ```console block, every "$ COMMAND" line is run and its standard output must equal the
#     lines shown under it (standard error, where the log lines go, is not compared).
# Any other block fails the test, so that every snippet is run. tests/run-all.sh is the one
# command left out: it is the command that runs this test.
#
#   run-readme.sh SOURCE_DIR WORK_DIR
set -euo pipefail

if [ "$#" -ne 2 ]; then
    echo "usage: run-readme.sh SOURCE_DIR WORK_DIR" >&2
    exit 2
fi
source_dir="$(cd "$1" && pwd)"
work="$2"

# A copy of the tree outside it: the files git tracks (tools/vendor-drop-in.sh), or, outside a
# clone, the tree without its build folders.
copy_tree() {
    if git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        "$1/tools/vendor-drop-in.sh" "$2" >/dev/null
    else
        mkdir -p "$2"
        tar -C "$1" --exclude=./.git --exclude=./build --exclude='./build-*' \
            --exclude=./cmake-build -cf - . | tar -C "$2" -xf -
    fi
}

rm -rf "$work"
mkdir -p "$work/home"
work="$(cd "$work" && pwd)"
# The copy goes outside the source tree, where no Android.bp copy can be read with the tree's own.
tree="$(mktemp -d "${TMPDIR:-/tmp}/zyrcam-readme.XXXXXX")"
trap 'rm -rf "$tree"' EXIT
copy_tree "$source_dir" "$tree/croputils"

# README.md as one script.
script="$work/readme.sh"
awk '
    function quoted(text) { gsub(/\047/, "\047\\\047\047", text); return "\047" text "\047" }
    function end_command() {
        if (command != "") print "README_OUTPUT_END"
        command = ""
    }
    BEGIN {
        print "set -euo pipefail"
        print "expect_output() {"
        print "    local expected actual"
        print "    expected=\"$(cat)\""
        print "    if ! actual=\"$(eval \"$1\" 2>/dev/null)\"; then"
        print "        echo \"README.md:$2: the command failed: $1\" >&2; exit 1"
        print "    fi"
        print "    if [ \"$actual\" != \"$expected\" ]; then"
        print "        echo \"README.md:$2: the output of \\\"$1\\\" differs (- README, + now):\" >&2"
        print "        diff <(printf \"%s\\n\" \"$expected\") <(printf \"%s\\n\" \"$actual\") >&2 || true"
        print "        exit 1"
        print "    fi"
        print "}"
    }
    !in_block && /^```/ {
        in_block = 1
        language = substr($0, 4)
        if (previous ~ /^`[^`]+`:/) {
            kind = "file"
            path = previous
            sub(/^`/, "", path); sub(/`:.*$/, "", path)
            print "mkdir -p \"$(dirname " quoted(path) ")\""
            print "cat >" quoted(path) " <<\047README_FILE_END\047"
        } else if (language == "sh" || language == "console") {
            kind = language
            print "echo " quoted("README.md:" NR ": " language " block") " >&2"
        } else {
            printf "README.md:%d: a ```%s block that is neither a file nor commands\n", NR, language >"/dev/stderr"
            failed = 1
        }
        next
    }
    in_block && /^```$/ {
        if (kind == "file") print "README_FILE_END"
        if (kind == "console") end_command()
        in_block = 0
        previous = ""
        next
    }
    in_block && kind == "file" { print; next }
    in_block && kind == "sh" {
        if ($0 == "tests/run-all.sh") print "# tests/run-all.sh: the command running this test"
        else print
        next
    }
    in_block && kind == "console" {
        if (substr($0, 1, 2) == "$ ") {
            end_command()
            command = substr($0, 3)
            print "expect_output " quoted(command) " " NR " <<\047README_OUTPUT_END\047"
        } else if (command != "") {
            print
        }
        next
    }
    NF { previous = $0 }
    END { exit failed }
' "$source_dir/README.md" >"$script"

cd "$tree/croputils"
HOME="$work/home" bash "$script"
echo "README.md: every command ran as written"
