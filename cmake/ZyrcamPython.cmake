# The one Python interpreter of the build: every test and script written in Python, the CMake
# checks that run Python and the Python package use Python3_EXECUTABLE. Debian's /usr/bin/python3
# comes first, as its dist-packages hold what cmake/debian-packages.sh installs (pybind11, numpy,
# pytest, jsonschema); a python3 found first on PATH (pyenv, a virtual environment) may have other
# versions of them or none. -DPython3_EXECUTABLE=... chooses another interpreter.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python 3 interpreter of the tests and the package")
endif()
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
