"""Builds the extension module through the project's CMake build and puts it, with the shared
libraries it loads, into the package. The module finds the libraries in the package's .libs folder
($ORIGIN/.libs), where pydoc and pkgutil do not list them as modules. The version is the project's
(CMakeLists.txt)."""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        stage = os.path.abspath(os.path.join(self.build_temp, "stage"))
        subprocess.run(
            ["cmake", "-S", HERE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
             "-DZYRCAM_BUILD_PYTHON=ON", "-DBUILD_TESTING=OFF", "-DZYRCAM_BUILD_TESTS=OFF", "-DZYRCAM_BUILD_TOOLS=OFF",
             "-DZYRCAM_INSTALL=ON", f"-DPython3_EXECUTABLE={sys.executable}",
             "-DCMAKE_INSTALL_LIBDIR=lib", "-DZYRCAM_PYTHON_INSTALL_DIR=python"],
            check=True)
        subprocess.run(["cmake", "--build", build, "-j", str(min(os.cpu_count() or 1, 4))],
                       check=True)
        if os.path.isdir(stage):
            shutil.rmtree(stage)
        subprocess.run(["cmake", "--install", build, "--prefix", stage], check=True)

        target = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        os.makedirs(target, exist_ok=True)
        built = glob.glob(os.path.join(stage, "python", "zyrcam_croputils", "_native*.so"))
        if len(built) != 1:
            raise RuntimeError(f"expected one built extension module, found {built}")
        shutil.copy2(built[0], self.get_ext_fullpath(ext.name))
        libraries = os.path.join(target, ".libs")
        os.makedirs(libraries, exist_ok=True)
        for library in glob.glob(os.path.join(stage, "lib", "libzyrcam*.so")):
            shutil.copy2(library, libraries)


def project_version():
    with open(os.path.join(HERE, "CMakeLists.txt"), encoding="utf-8") as cmake:
        found = re.search(r"project\(\w+\s+VERSION\s+([0-9.]+)", cmake.read())
    if found is None:
        raise RuntimeError("no VERSION in CMakeLists.txt's project()")
    return found.group(1)


setup(
    version=project_version(),
    packages=["zyrcam_croputils"],
    package_data={"zyrcam_croputils": ["py.typed", "*.pyi"]},
    package_dir={"": "python"},
    ext_modules=[Extension("zyrcam_croputils._native", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
