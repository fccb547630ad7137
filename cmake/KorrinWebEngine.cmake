# The web engine module. Qt WebEngine (Chromium) with Qt Quick and the web channel is the largest set of libraries
# the program uses; linked into it, every start would map and bind them before the first frame, though no page
# shows until one is opened. The engine's side of the web view (Platform/UI/Web/Engine) is a module of our own
# instead, which korrin_web opens at the first web view (Platform/UI/Web/QtWebEngine).
korrin_opened_module(korrin_web_engine korrin_web Platform/UI/Web/Engine Platform/UI/Web/QtWebEngine.cpp
                     KORRIN_WEB_ENGINE_MODULE)
set_target_properties(korrin_web_engine PROPERTIES AUTOMOC ON)
target_link_libraries(korrin_web_engine PRIVATE Qt6::WebEngineWidgets Qt6::WebChannel Qt6::Quick Qt6::Widgets)
