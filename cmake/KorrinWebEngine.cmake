# The web engine module. Qt WebEngine (Chromium) with Qt Quick and the web channel is the largest set of libraries
# the program uses; linked into it, every start would map and bind them before the first frame, though no page
# shows until one is opened. The engine's side of the web view (Platform/UI/Web/Engine) is built as a module of
# our own instead, which korrin_web opens at the first web view (Platform/UI/Web/QtWebEngine): beside the
# executable, else where this build puts it. Same compile options as everything else; it links Qt and the engine,
# nothing of ours.
get_target_property(web_host_sources korrin_web SOURCES)
list(FILTER web_host_sources EXCLUDE REGEX "/Platform/UI/Web/Engine/")
set_target_properties(korrin_web PROPERTIES SOURCES "${web_host_sources}")

file(GLOB_RECURSE web_engine_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Platform/UI/Web/Engine/*.cpp)
add_library(korrin_web_engine MODULE ${web_engine_sources})
korrin_own_code(korrin_web_engine)
set_target_properties(korrin_web_engine PROPERTIES AUTOMOC ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                                   LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(korrin_web_engine PRIVATE Qt6::WebEngineWidgets Qt6::WebChannel Qt6::Quick Qt6::Widgets)
# Without a sanitizer runtime to resolve against, a name the module lacks is a link error, not a failed dlopen.
if(NOT KORRIN_SANITIZE AND NOT KORRIN_TSAN AND NOT KORRIN_FUZZ)
  target_link_options(korrin_web_engine PRIVATE LINKER:--no-undefined)
endif()

# Whatever links korrin_web gets the module built; only the loader sees the path.
add_dependencies(korrin_web korrin_web_engine)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/Platform/UI/Web/QtWebEngine.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             KORRIN_WEB_ENGINE_MODULE="$<TARGET_FILE:korrin_web_engine>")
