# The codec module. FFmpeg and opencore-amrnb bring well over a hundred shared libraries; linked into a program,
# every start would map and bind all of them before the first frame, for media most starts never touch. Their
# users (Platform/Media/Codecs) are built as a module of our own instead, which korrin_media opens on first use
# (Platform/Media/MediaCodecs): beside the executable, else where this build puts it. The module takes the same
# compile options (sanitizers, coverage) as everything else; it links Qt and the codec libraries, nothing of ours.
get_target_property(media_sources korrin_media SOURCES)
list(FILTER media_sources EXCLUDE REGEX "/Platform/Media/Codecs/")
set_target_properties(korrin_media PROPERTIES SOURCES "${media_sources}")

pkg_check_modules(MEDIA_CODECS REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample libswscale
                                                          opencore-amrnb)
file(GLOB_RECURSE codec_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Platform/Media/Codecs/*.cpp)
add_library(korrin_media_codecs MODULE ${codec_sources})
korrin_own_code(korrin_media_codecs)
set_target_properties(korrin_media_codecs PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                                     LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(korrin_media_codecs PRIVATE Qt6::Core Qt6::Gui PkgConfig::MEDIA_CODECS)
# Without a sanitizer runtime to resolve against, a name the module lacks is a link error, not a failed dlopen.
if(NOT KORRIN_SANITIZE AND NOT KORRIN_TSAN AND NOT KORRIN_FUZZ)
  target_link_options(korrin_media_codecs PRIVATE LINKER:--no-undefined)
endif()
# The fuzz targets parse movies through the module: it gives them coverage like the layers they link.
if(KORRIN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(korrin_media_codecs PRIVATE -fsanitize=fuzzer-no-link)
endif()

# Whatever links korrin_media gets the module built; only the loader sees the path, so the other files of the
# layer stay shared in the compiler cache across clones.
add_dependencies(korrin_media korrin_media_codecs)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/Platform/Media/MediaCodecs.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             KORRIN_MEDIA_CODECS_MODULE="$<TARGET_FILE:korrin_media_codecs>")
