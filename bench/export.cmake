# Image writer benchmarks: PNG, TIFF and FITS against the decode of the same frames.
find_package(PNG REQUIRED)
orn_add_executable(orn-bench-export ${CMAKE_CURRENT_LIST_DIR}/export_bench.cpp)
target_link_libraries(orn-bench-export PRIVATE orn_export orn_decode orn_samplegen PNG::PNG
  benchmark::benchmark)
