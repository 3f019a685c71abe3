add_executable(bench_scan ${CMAKE_CURRENT_LIST_DIR}/scan_bench.cc)
target_link_libraries(bench_scan PRIVATE qb_engine benchmark::benchmark)
