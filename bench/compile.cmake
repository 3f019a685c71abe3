add_executable(bench_compile ${CMAKE_CURRENT_LIST_DIR}/compile_bench.cc)
target_link_libraries(bench_compile PRIVATE benchmark::benchmark)
add_dependencies(bench_compile quillbind-build)
target_compile_definitions(bench_compile PRIVATE QB_BUILD_TOOL="$<TARGET_FILE:quillbind-build>")
