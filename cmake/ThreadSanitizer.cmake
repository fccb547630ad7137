# ThreadSanitizer build: everything we compile is instrumented (Qt and the system libraries are not, see
# tests/tsan.supp). -O1 keeps the instrumented tests fast enough; Debug keeps the assertions.
option(KORRIN_TSAN "Build with ThreadSanitizer (clang); registers only the threaded test programs" OFF)
if(KORRIN_TSAN)
  if(KORRIN_SANITIZE OR KORRIN_FUZZ)
    message(FATAL_ERROR "KORRIN_TSAN cannot be combined with KORRIN_SANITIZE or KORRIN_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=thread)
endif()

# The test programs that exercise threads: the platform's foundation, network and clients (the chat client's store
# is written from the chat's row queue while a sign-off drops it), the store, the service road, the models with
# their sync, and the loopback stand-ins. A tsan build registers only these with CTest.
set(KORRIN_TSAN_TEST_PROGRAMS
    korrin_test_platform_foundation korrin_test_platform_net korrin_test_platform_clients
    korrin_test_classes_db korrin_test_classes_http korrin_test_classes_model
    korrin_test_classes_community_services
    korrin_test_standin_cloudstore korrin_test_standin_couple korrin_test_standin_map korrin_test_standin_push)
