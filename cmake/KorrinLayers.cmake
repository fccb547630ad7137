# The layers under Classes/ and Libraries/ come from cmake/layers.txt: scripts/layers.py lists each layer's
# sources and the layers it may include, and each becomes the library korrin_<layer> linking just those
# (and the platform). A new file or folder needs no edit here; the glob below re-runs the listing when one appears.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE korrin_layer_watch CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Classes/*.cpp ${CMAKE_SOURCE_DIR}/Libraries/*.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/layers.txt
                                                                ${CMAKE_SOURCE_DIR}/scripts/layers.py)
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/layers.py cmake
                        ${CMAKE_BINARY_DIR}/korrin_layers.cmake
                RESULT_VARIABLE korrin_layers_result)
if(NOT korrin_layers_result EQUAL 0)
  message(FATAL_ERROR "scripts/layers.py could not read cmake/layers.txt")
endif()
include(${CMAKE_BINARY_DIR}/korrin_layers.cmake)

foreach(layer ${korrin_library_layers})
  set(sources ${korrin_layer_${layer}_sources})
  if(NOT sources)
    set(sources ${CMAKE_BINARY_DIR}/korrin_${layer}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(korrin_${layer} ${KORRIN_LAYER_KIND} ${sources})
  korrin_own_code(korrin_${layer})
  korrin_unity(korrin_${layer})
  target_link_libraries(korrin_${layer} PUBLIC korrin_platform)
  foreach(lower ${korrin_layer_${layer}_links})
    target_link_libraries(korrin_${layer} PUBLIC korrin_${lower})
  endforeach()
endforeach()
