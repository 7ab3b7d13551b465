# Builds soongcheck with Go against Debian's Soong and Blueprint sources (GOPATH mode) and runs it
# over the source tree.
#
#   cmake -DGO=<go> -DCHECKER_DIR=<dir> -DSOURCE_DIR=<tree> -DWORK_DIR=<dir> -DOUTPUT=<json>
#         -P RunSoongCheck.cmake

set(gopath /usr/share/gocode)
if(NOT GO)
    message(FATAL_ERROR "go not found: install Debian's golang-go package")
endif()
if(NOT EXISTS "${gopath}/src/android/soong/cc/cc.go")
    message(FATAL_ERROR "Soong's sources not in ${gopath}: install Debian's "
            "golang-android-soong-dev, golang-github-google-blueprint-dev and "
            "golang-github-golang-protobuf-1-3-dev packages")
endif()
file(REMOVE "${OUTPUT}")  # never compare against an earlier run
set(ENV{GO111MODULE} off)
set(ENV{GOPATH} "${gopath}")
# Go's own build cache, shared by every build tree (Soong's packages take a while to build the first
# time); in the build tree where there is no home folder.
if("$ENV{HOME}" STREQUAL "" AND "$ENV{GOCACHE}" STREQUAL "")
    set(ENV{GOCACHE} "${WORK_DIR}/go-cache")
endif()
set(ENV{GOFLAGS} "")
set(ENV{GOENV} off)  # no user configuration, and no HOME needed
execute_process(COMMAND "${GO}" build -o "${WORK_DIR}/soongcheck" .
        WORKING_DIRECTORY "${CHECKER_DIR}"
        RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building soongcheck failed (${result})")
endif()
execute_process(COMMAND "${WORK_DIR}/soongcheck"
                -source-dir "${SOURCE_DIR}" -output "${OUTPUT}"
        RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Soong rejected the Android.bp files")
endif()
