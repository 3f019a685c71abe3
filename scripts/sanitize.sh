#!/bin/sh
# Builds the test programs of the code that needs no window (platform,
# payload, resources and icon patch, engine, compile, search, the viewer's
# windowless tests) with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/, and runs them. Any memory error, leak or undefined
# behaviour fails the run.
set -eu
cd "$(dirname "$0")/.."
out=build-sanitize
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
programs="platform/platform_tests payload/payload_tests resources/resources_tests
resources/icon_patch_tests engine/engine_tests compile/compile_tests search/search_tests
viewer/viewer_engine_tests"

cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DQB_BUILD_BENCH=OFF >/dev/null
targets=""
for p in $programs; do targets="$targets ${p#*/}"; done
cmake --build "$out" -j"$(nproc)" --target $targets

export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:print_stacktrace=1:halt_on_error=1"
for p in $programs; do
  "$out/tests/$p" --gtest_brief=1 || { echo "sanitize: ${p#*/} failed" >&2; exit 1; }
  echo "sanitize: ${p#*/} passed"
done
