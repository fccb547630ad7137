set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# Our own code is held to warnings-as-errors; third-party headers come in as system includes. A local experiment
# may configure with -DKORRIN_WERROR=OFF; CI keeps the default.
option(KORRIN_WERROR "Treat warnings in our own code as errors" ON)
function(korrin_own_code target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter)
  if(KORRIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
endfunction()

# A layer is every .cpp below its folder, so new files need no CMake edit.
function(korrin_layer_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    # A layer with nothing in it yet still links like the others.
    set(sources ${CMAKE_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${target} STATIC ${sources})
  korrin_own_code(${target})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/ThreadSanitizer.cmake)
