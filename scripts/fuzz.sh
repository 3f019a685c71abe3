#!/bin/sh
# Builds the fuzz targets (fuzz/) with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, then either
#   scripts/fuzz.sh [SECONDS]   searches with each target for SECONDS (default 60),
#                               printing executions and coverage per target;
#   scripts/fuzz.sh --replay    runs each target once over its seed corpus, so
#                               that a crash found and fixed stays fixed;
#   scripts/fuzz.sh --corpus    writes the seeds in fuzz/corpus/ again from an
#                               e-book of the sample book (needs build/); the
#                               inputs that once failed stay.
#   scripts/fuzz.sh --merge     adds to fuzz/corpus/<target> the inputs of a
#                               search (build-fuzz/corpus/<target>) that reach
#                               code its inputs do not (libFuzzer's -merge=1),
#                               so that the replay keeps what the search found.
# FUZZ_TARGETS="query page_text" limits the run to some targets; FUZZ_FLAGS adds
# libFuzzer options (e.g. "-max_len=512"). Findings land
# in build-fuzz/findings/; new inputs in build-fuzz/corpus/.
set -eu
cd "$(dirname "$0")/.."
mode=${1:-60}
out=build-fuzz
targets=${FUZZ_TARGETS:-"payload packed_block page_list viewer_startup project_file ico resource_section query page_text search_index page_links"}

sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DQB_BUILD_FUZZ=ON -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF >/dev/null
cmake --build "$out" -j"$(nproc)" --target qb_fuzzers make_corpus

# Messages go to the log; questions about the payload's checksum get their
# first answer. Leaks are reported: a reader must free what it takes.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:print_stacktrace=1:halt_on_error=1"
export XDG_CONFIG_HOME="$PWD/$out/config"
# Temporary-folder books are written and removed with every input: on tmpfs
# that costs a few microseconds, on a disk it can cost the search its speed.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

# Seeds kept elsewhere in the tree: the sample book's pages, as they are.
extra_seeds() {
  case "$1" in
    page_text | page_links) echo examples/sample-book ;;
  esac
}

case "$mode" in
  --corpus)
    ./build/bin/quillbind-build -q -o "$out/sample-ebook" examples/sample-book
    "$out/fuzz/make_corpus" "$out/sample-ebook" . fuzz/corpus
    find fuzz/corpus -type f | sort
    exit 0
    ;;
  --merge)
    for t in $targets; do
      [ -d "$out/corpus/$t" ] || continue
      before=$(ls "fuzz/corpus/$t" | wc -l)
      "$out/fuzz/${t}_fuzzer" -merge=1 "fuzz/corpus/$t" "$out/corpus/$t" >"$out/merge-$t.log" 2>&1 ||
        { cat "$out/merge-$t.log"; echo "fuzz merge: $t failed" >&2; exit 1; }
      echo "fuzz merge: $t: $before -> $(ls "fuzz/corpus/$t" | wc -l) inputs," \
        "$(du -sk "fuzz/corpus/$t" | cut -f1) kB"
    done
    exit 0
    ;;
  --replay)
    for t in $targets; do
      "$out/fuzz/${t}_fuzzer" -runs=0 "fuzz/corpus/$t" $(extra_seeds "$t") 2>"$out/replay-$t.log" ||
        { cat "$out/replay-$t.log"; echo "fuzz replay: $t failed" >&2; exit 1; }
      echo "fuzz replay: $t: $(ls "fuzz/corpus/$t" | wc -l) inputs, no findings"
    done
    exit 0
    ;;
esac

mkdir -p "$out/findings"
status=0
for t in $targets; do
  mkdir -p "$out/corpus/$t"
  dict=""
  case "$t" in
    payload | viewer_startup) dict="-dict=fuzz/payload.dict" ;;
    project_file) dict="-dict=fuzz/project_file.dict" ;;
    page_text | page_links) dict="-dict=fuzz/page_text.dict" ;;
    query) dict="-dict=fuzz/query.dict" ;;
  esac
  log="$out/fuzz-$t.log"
  if "$out/fuzz/${t}_fuzzer" "$out/corpus/$t" "fuzz/corpus/$t" $(extra_seeds "$t") $dict \
      -max_total_time="$mode" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$out/findings/$t-" ${FUZZ_FLAGS:-} >"$log" 2>&1; then
    result="no findings"
  else
    result="FINDING (see $log and $out/findings/)"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
  echo "fuzz: $t: ${runs:-?} executions in ${mode} s, ${cov:-cov: ?}, $result"
done
exit $status
