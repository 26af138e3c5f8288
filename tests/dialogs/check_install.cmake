# cmake --install into a fresh prefix puts the programs, the help file beside
# them (where Help > Contents looks) and in share/doc/orn, the desktop entry,
# every icon size, the file types, the thumbnailer entry, the manual pages and
# bash completion where the desktop finds them.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -DHELP=<ORN.htm> -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()
set(expected bin/orn bin/orn-convert bin/orn-index bin/ORN.htm share/applications/orn.desktop
    bin/orn-thumbnail share/doc/orn/ORN.htm share/mime/packages/orn.xml
    share/thumbnailers/orn.thumbnailer share/bash-completion/completions/orn-convert
    share/bash-completion/completions/orn-index)
foreach(page orn orn-convert orn-index orn-thumbnail)
  list(APPEND expected share/man/man1/${page}.1.gz)
endforeach()
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/orn.png)
endforeach()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}\n${log}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/orn-convert --version
                RESULT_VARIABLE status OUTPUT_VARIABLE version)
if(NOT status EQUAL 0 OR NOT version MATCHES "1\\.0\\.0\\.104")
  message(FATAL_ERROR "the installed orn-convert does not run: ${status} ${version}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${HELP} ${PREFIX}/bin/ORN.htm
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the installed help file differs from ${HELP}")
endif()
file(REMOVE_RECURSE ${PREFIX})
