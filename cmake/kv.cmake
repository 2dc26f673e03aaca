# Build helpers shared by every folder under src/.
#
#   kv_platform(<layer> [DEPS <libs>...])   library kv_<layer> from the folder's sources,
#                                            plus <layer>_tests from its *_test.cpp files
#   kv_app_folder(<subsystem> [DEPS <libs>...])  adds the folder's sources to kv_app,
#                                            plus <subsystem>_tests
#   kv_tests(<name> <libs>...)               a GoogleTest program from the folder's *_test.cpp
#
# Tests get KV_SOURCE_DIR and KV_BINARY_DIR as compile definitions, so fixtures can be
# found without depending on the working directory.

function(kv_folder_sources out)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(kv_tests name)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name}_tests ${tests})
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name}_tests PRIVATE
    KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(env_props)
  if(KV_SANITIZE)
    # System libraries' own caches are not reported as our leaks (cmake/lsan.supp).
    set(env_props ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
  endif()
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 300 ${env_props})
endfunction()

function(kv_platform layer)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  kv_folder_sources(srcs)
  add_library(kv_${layer} STATIC ${srcs})
  target_include_directories(kv_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kv_${layer} PUBLIC ${A_DEPS})
  kv_tests(${layer} kv_${layer})
endfunction()

function(kv_app_folder sub)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  kv_folder_sources(srcs)
  if(srcs)
    target_sources(kv_app PRIVATE ${srcs})
  endif()
  if(A_DEPS)
    target_link_libraries(kv_app PUBLIC ${A_DEPS})
  endif()
  kv_tests(${sub} kv_app)
endfunction()
