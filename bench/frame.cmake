# Frame loader benchmarks: every kind of file from disk, and the label's share.
orn_add_executable(orn-bench-frame ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp)
target_link_libraries(orn-bench-frame PRIVATE orn_decode orn_pdsencode benchmark::benchmark)
