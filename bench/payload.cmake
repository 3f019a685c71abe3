add_executable(bench_payload ${CMAKE_CURRENT_LIST_DIR}/payload_bench.cc)
target_link_libraries(bench_payload PRIVATE qb_payload benchmark::benchmark)
