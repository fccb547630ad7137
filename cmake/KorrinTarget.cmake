set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# Our own code is held to warnings-as-errors; third-party headers come in as system includes. A local experiment
# may configure with -DKORRIN_WERROR=OFF; CI keeps the default.
# Most of a file's compile time is parsing the standard library and Qt Core: each target parses them once. The
# compiler cache keeps working with these settings (see CMAKE_CXX_COMPILER_LAUNCHER in the top CMakeLists).
option(KORRIN_PCH "Precompile the common standard and Qt headers per target" ON)
if(KORRIN_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
endif()
option(KORRIN_WERROR "Treat warnings in our own code as errors" ON)
function(korrin_own_code target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter)
  if(KORRIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  # Nothing reads CMake's <target>_EXPORTS define; without it a layer compiles the same, static or shared, and the
  # compiler cache serves both.
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
  # A header precompiled for one or two files costs about what it saves.
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources source_count)
  if(KORRIN_PCH AND source_count GREATER 2)
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/precompiled.h)
  endif()
endfunction()

# Most of a library's compile time is the headers each file parses again; a unity build compiles a batch of files
# as one. Files whose file-local names clash with a neighbour's compile alone (cmake/unity-skip.txt). Only with
# clang (the release and sanitizer presets): g++ takes a batched file's anonymous-namespace types for a header's
# (subobject-linkage).
option(KORRIN_UNITY "Compile the libraries in batches (unity build, clang only)" ON)
function(korrin_unity target)
  if(NOT KORRIN_UNITY OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity-skip.txt skipped REGEX "^[^#]")
  list(TRANSFORM skipped PREPEND ${CMAKE_SOURCE_DIR}/)
  set_source_files_properties(${skipped} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Linked statically, every sanitized test, benchmark and fuzz program carries its own copy of the whole program
# (about 270 MB each, 17 GB a build); the sanitizer builds link the layers as shared libraries instead, once.
# The release build keeps them static: its programs start faster so, and the benchmarks measure that.
option(KORRIN_SHARED_LAYERS "Link the layers as shared libraries" OFF)
if(KORRIN_SHARED_LAYERS)
  set(KORRIN_LAYER_KIND SHARED)
else()
  set(KORRIN_LAYER_KIND STATIC)
endif()

# A layer is every .cpp below its folder, so new files need no CMake edit.
function(korrin_layer_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    # A layer with nothing in it yet still links like the others.
    set(sources ${CMAKE_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${target} ${KORRIN_LAYER_KIND} ${sources})
  korrin_own_code(${target})
  korrin_unity(${target})
endfunction()

# A module of ours opened on first use: the .cpp files below `folder` leave the `host` layer and become the module
# `target`, built beside the executable with the same compile options; it links Qt and its own libraries (the
# caller adds them), nothing of ours. Whatever links the host gets the module built; only the host's `loader`
# file sees the module's path, as the `define` macro, so the layer's other files stay shared in the compiler cache
# across clones.
function(korrin_opened_module target host folder loader define)
  get_target_property(host_sources ${host} SOURCES)
  list(FILTER host_sources EXCLUDE REGEX "/${folder}/")
  set_target_properties(${host} PROPERTIES SOURCES "${host_sources}")
  file(GLOB_RECURSE module_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(${target} MODULE ${module_sources})
  korrin_own_code(${target})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                             LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # Without a sanitizer runtime to resolve against, a name the module lacks is a link error, not a failed dlopen.
  if(NOT KORRIN_SANITIZE AND NOT KORRIN_TSAN AND NOT KORRIN_FUZZ)
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
  endif()
  add_dependencies(${host} ${target})
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/${loader} APPEND PROPERTY COMPILE_DEFINITIONS
               ${define}="$<TARGET_FILE:${target}>")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/ThreadSanitizer.cmake)
