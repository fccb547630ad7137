# The codec module. FFmpeg and opencore-amrnb bring well over a hundred shared libraries; linked into a program,
# every start would map and bind all of them before the first frame, for media most starts never touch. Their
# users (Platform/Media/Codecs) are a module of our own instead, which korrin_media opens on first use
# (Platform/Media/MediaCodecs).
pkg_check_modules(MEDIA_CODECS REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample libswscale
                                                          opencore-amrnb)
korrin_opened_module(korrin_media_codecs korrin_media Platform/Media/Codecs Platform/Media/MediaCodecs.cpp
                     KORRIN_MEDIA_CODECS_MODULE)
target_link_libraries(korrin_media_codecs PRIVATE Qt6::Core Qt6::Gui PkgConfig::MEDIA_CODECS)
# The fuzz targets parse movies through the module: it gives them coverage like the layers they link.
if(KORRIN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(korrin_media_codecs PRIVATE -fsanitize=fuzzer-no-link)
endif()
