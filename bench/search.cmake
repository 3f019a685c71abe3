add_executable(bench_search ${CMAKE_CURRENT_LIST_DIR}/search_bench.cc)
target_link_libraries(bench_search PRIVATE qb_search qb_payload qb_engine benchmark::benchmark)
