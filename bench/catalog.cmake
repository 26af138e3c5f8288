# Catalog benchmarks: indexing a generated volume (labels only, with
# thumbnails, against decoding every file once) and searching a catalog of
# 200,000 frames.
orn_add_executable(orn-bench-catalog ${CMAKE_CURRENT_LIST_DIR}/catalog_bench.cpp)
target_link_libraries(orn-bench-catalog PRIVATE orn_catalog orn_pdsencode benchmark::benchmark)
