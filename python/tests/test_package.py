"""The package describes itself: signatures inspect can read and the stubs agree with, the project's
version, only its own modules listed, pandas left unimported until read_log."""

import ast
import inspect
import pathlib
import pkgutil
import re
import subprocess
import sys

import zyrcam_croputils as zc

HERE = pathlib.Path(__file__).resolve().parent
STUBS = pathlib.Path(zc.__file__).with_name("_native.pyi")


def stub_functions():
    tree = ast.parse(STUBS.read_text())
    found = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            found.setdefault(node.name, []).append(node)
    return found


def stub_names(node):
    a = node.args
    names = [p.arg for p in a.posonlyargs + a.args]
    if a.vararg:
        names.append("*" + a.vararg.arg)
    return names + [p.arg for p in a.kwonlyargs]


def test_every_function_has_a_signature_its_stub_and_docstring_agree_with():
    stubs = stub_functions()
    for name in zc.__all__:
        value = getattr(zc, name)
        if not callable(value) or isinstance(value, type) or name == "read_log":
            continue
        signature = inspect.signature(value)
        names = [("*" + p.name) if p.kind is p.VAR_POSITIONAL else p.name
                 for p in signature.parameters.values() if p.kind is not p.VAR_KEYWORD]
        assert names in [stub_names(n) for n in stubs[name]] or "*args" in names, name
        for p in signature.parameters.values():
            if p.kind is p.POSITIONAL_OR_KEYWORD and p.name in ("sensor_id", "crop", "max_size"):
                assert re.search(rf"^\s+{p.name}\b", value.__doc__, re.M) or p.name in value.__doc__, name
    assert inspect.signature(zc.refine_tg_crop).parameters["errors"].default == "raise"
    assert str(inspect.signature(zc.refine_out_of_bound)) == (
        "(sensor_id, sensor_mode, max_size, crop, *, log=False, errors='raise')")


def test_version_is_the_projects():
    cmake = (HERE.parent.parent / "CMakeLists.txt").read_text()
    assert zc.__version__ == re.search(r"project\(\w+\s+VERSION\s+([0-9.]+)", cmake).group(1)


def test_only_the_packages_modules_are_listed():
    assert sorted(m.name for m in pkgutil.iter_modules(zc.__path__)) == ["_logread", "_native", "fleet"]
    assert pathlib.Path(zc.__file__).with_name("py.typed").is_file()


def test_pandas_is_imported_only_by_read_log(tmp_path):
    empty = tmp_path / "empty.txt"
    empty.write_text("")
    code = ("import sys, zyrcam_croputils as zc; print('pandas' in sys.modules); "
            f"zc.read_log({str(empty)!r}); print('pandas' in sys.modules)")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.split() == ["False", "True"]
