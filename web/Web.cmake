# The quiver program as a web page (included by src/app in an Emscripten
# build): quiver.js, quiver.wasm and quiver.data (the assets, under /assets),
# with index.html beside them in the build folder.
target_sources(quiver_app PRIVATE ${CMAKE_SOURCE_DIR}/src/app/WebPage.cpp)
set_target_properties(quiver PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

set(QUIVER_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
# The library calls SDL's audio needs in the page; a file, since CMake mangles
# a "$" on the link line.
file(WRITE ${CMAKE_BINARY_DIR}/library-calls.txt "[\"$autoResumeAudioContext\",\"$dynCall\"]")
# (SHELL: keeps CMake from merging the repeated --preload-file flags.)
set(preload "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets")
# The fonts: the assets' own copy when they carry one, else the system's.
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/assets/fonts/DejaVuSans.ttf)
  foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
    list(APPEND preload "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/${font}@/assets/fonts/${font}")
  endforeach()
endif()
target_link_options(quiver PRIVATE
  ${preload}
  "SHELL:--pre-js ${QUIVER_WEB_DIR}/pre.js"
  -lidbfs.js
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1
  -sEXIT_RUNTIME=0
  "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString','ccall']"
  "-sEXPORTED_FUNCTIONS=['_main','_quiver_dump','_quiver_locate','_quiver_status']"
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library-calls.txt)
set_property(TARGET quiver APPEND PROPERTY LINK_DEPENDS ${QUIVER_WEB_DIR}/pre.js)
# The page itself.
configure_file(${QUIVER_WEB_DIR}/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
