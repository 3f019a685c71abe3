#!/bin/sh
# The test command: installs what is needed, checks the sources' format,
# builds everything and runs every test (GUI tests in a virtual X server),
# then the windowless tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzz target once over its corpus.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/check_format.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j2 --timeout 300
./scripts/sanitize.sh
./scripts/fuzz.sh --replay
