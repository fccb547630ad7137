# The QR code module. zxing-cpp is needed only by the screens that show or scan a code; linked into the program,
# every start would map and bind it before the first frame. Its user (Platform/UI/QRCodeModule) is built as a
# module of our own instead, which korrin_ui opens on the first call (Platform/UI/QRCodes): beside the executable,
# else where this build puts it. Same compile options as everything else; it links Qt and zxing-cpp, nothing of
# ours.
get_target_property(qr_ui_sources korrin_ui SOURCES)
list(FILTER qr_ui_sources EXCLUDE REGEX "/Platform/UI/QRCodeModule/")
set_target_properties(korrin_ui PROPERTIES SOURCES "${qr_ui_sources}")
target_link_libraries(korrin_ui PRIVATE ${CMAKE_DL_LIBS})

file(GLOB_RECURSE qr_module_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Platform/UI/QRCodeModule/*.cpp)
add_library(korrin_qr_codes MODULE ${qr_module_sources})
korrin_own_code(korrin_qr_codes)
set_target_properties(korrin_qr_codes PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                                 LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(korrin_qr_codes PRIVATE Qt6::Core Qt6::Gui ZXing::ZXing)
target_compile_definitions(korrin_qr_codes PRIVATE ZX_USE_UTF8)
# Without a sanitizer runtime to resolve against, a name the module lacks is a link error, not a failed dlopen.
if(NOT KORRIN_SANITIZE AND NOT KORRIN_TSAN AND NOT KORRIN_FUZZ)
  target_link_options(korrin_qr_codes PRIVATE LINKER:--no-undefined)
endif()

# Whatever links korrin_ui gets the module built; only the loader sees the path.
add_dependencies(korrin_ui korrin_qr_codes)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/Platform/UI/QRCodes.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             KORRIN_QR_CODES_MODULE="$<TARGET_FILE:korrin_qr_codes>")
