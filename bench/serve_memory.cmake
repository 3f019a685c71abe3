# The viewer's peak memory while a page reads a 700 MB entry of a memory-mode
# book to its end, beside the same book without it. Needs a display:
# xvfb-run -a ./bench/bench_serve_memory
add_executable(bench_serve_memory ${CMAKE_CURRENT_LIST_DIR}/serve_memory_bench.cc)
target_link_libraries(bench_serve_memory PRIVATE qb_payload PkgConfig::QB_GIO benchmark::benchmark)
add_dependencies(bench_serve_memory ${bench_viewer_stub_target})
target_compile_definitions(bench_serve_memory PRIVATE QB_EBOOK_BINARY="${bench_viewer_stub}")
