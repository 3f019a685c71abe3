# Start-up of an e-book of 2,000 pages / 100 MB until its start page has
# loaded, beside WebKitGTK's MiniBrowser opening the same pages from a plain
# folder. Needs a display: xvfb-run -a ./bench/bench_viewer
# The books are made from the stub the compiler carries, when the build
# makes one, as the compiler makes them.
add_executable(bench_viewer ${CMAKE_CURRENT_LIST_DIR}/viewer_bench.cc)
target_link_libraries(bench_viewer PRIVATE qb_payload PkgConfig::QB_GIO benchmark::benchmark)
if(TARGET ebook_stub)
  set(bench_viewer_stub ${CMAKE_BINARY_DIR}/stub/ebook)
  set(bench_viewer_stub_target ebook_stub)
else()
  set(bench_viewer_stub $<TARGET_FILE:ebook>)
  set(bench_viewer_stub_target ebook)
endif()
add_dependencies(bench_viewer ${bench_viewer_stub_target})
target_compile_definitions(bench_viewer PRIVATE
  QB_EBOOK_BINARY="${bench_viewer_stub}"
  QB_MINIBROWSER="/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")
