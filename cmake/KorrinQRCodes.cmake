# The QR code module. zxing-cpp is needed only by the screens that show or scan a code; linked into the program,
# every start would map and bind it before the first frame. Its user (Platform/UI/QRCodeModule) is a module of our
# own instead, which korrin_ui opens on the first call (Platform/UI/QRCodes).
korrin_opened_module(korrin_qr_codes korrin_ui Platform/UI/QRCodeModule Platform/UI/QRCodes.cpp KORRIN_QR_CODES_MODULE)
target_link_libraries(korrin_qr_codes PRIVATE Qt6::Core Qt6::Gui ZXing::ZXing)
target_compile_definitions(korrin_qr_codes PRIVATE ZX_USE_UTF8)
