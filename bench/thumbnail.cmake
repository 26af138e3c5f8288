# orn-thumbnail's work per file: loading, shrinking and writing the PNG.
orn_add_executable(orn-bench-thumbnail ${CMAKE_CURRENT_LIST_DIR}/thumbnail_bench.cpp)
target_link_libraries(orn-bench-thumbnail PRIVATE orn_thumbnail orn_pdsencode benchmark::benchmark)
