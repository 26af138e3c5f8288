# Browser benchmarks: the directory scan, redraws of the thumbnail grid, and
# the memory of a directory's worth of thumbnails.
orn_add_executable(orn-bench-browser ${CMAKE_CURRENT_LIST_DIR}/browser_bench.cpp)
target_link_libraries(orn-bench-browser PRIVATE orn_browser orn_pdsencode benchmark::benchmark)
