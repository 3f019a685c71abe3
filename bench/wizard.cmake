# The wizard's file list with 20,000 entries, and how responsive the window
# stays while it builds a 100 MB folder (needs a display: xvfb-run -a).
add_executable(bench_wizard ${CMAKE_CURRENT_LIST_DIR}/wizard_bench.cc)
target_link_libraries(bench_wizard PRIVATE qb_wizard benchmark::benchmark)
