# Viewer benchmarks: a colour-cycling tick with the repaint of the visible
# image, a magnifier update on a mouse move, the status bar's update on a
# mouse move, and applying a stretch.
orn_add_executable(orn-bench-viewer ${CMAKE_CURRENT_LIST_DIR}/viewer_bench.cpp)
target_link_libraries(orn-bench-viewer PRIVATE orn_viewer orn_pdsencode benchmark::benchmark)
