# Converter benchmarks: the sample volume to PGM, BMP and PNG on one and two workers.
orn_add_executable(orn-bench-convert ${CMAKE_CURRENT_LIST_DIR}/convert_bench.cpp)
target_link_libraries(orn-bench-convert PRIVATE orn_convert orn_samplegen benchmark::benchmark)
