#!/bin/sh
# The main job: installs what is needed, builds Quillbind, compiles the
# bundled sample book into an e-book with quillbind-build, says where it is
# and starts it when a display is available.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target quillbind-build
book="$(pwd)/build/Lighthouse-Keepers-Handbook"
./build/bin/quillbind-build --title "The Lighthouse Keeper's Handbook" -o "$book" examples/sample-book
echo "The e-book is $book"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$book"
else
  echo "No display: start it on a desktop with: $book"
fi
