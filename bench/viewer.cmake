# Viewer benchmarks: a colour-cycling tick with the repaint of the visible
# image, and a magnifier update on a mouse move.
orn_add_executable(orn-bench-viewer ${CMAKE_CURRENT_LIST_DIR}/viewer_bench.cpp)
target_link_libraries(orn-bench-viewer PRIVATE orn_viewer orn_pdsencode benchmark::benchmark)
