# Shared target settings: every Kelvo library and test gets the same warnings, language level and
# floating-point rules, and includes headers by their path from the project root.
function(kelvo_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # No fused multiply-adds: results must not depend on the CPU the program runs on.
  target_compile_options(${target} PUBLIC -ffp-contract=off)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${KELVO_SOURCE_DIR}>
    $<BUILD_INTERFACE:${KELVO_BINARY_DIR}/generated>)
  set_target_properties(${target} PROPERTIES AUTOMOC ON POSITION_INDEPENDENT_CODE ON)
endfunction()

# One static library per source folder, made of every .cpp file in it (less EXCLUDE), linked with
# the LINK arguments. A folder that has no sources yet makes no library.
function(kelvo_add_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE;LINK")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(name IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${name})
    list(REMOVE_ITEM headers ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources} ${headers})
  kelvo_target_defaults(${target})
  if(arg_LINK)
    target_link_libraries(${target} ${arg_LINK})
  endif()
  set_property(GLOBAL APPEND PROPERTY KELVO_LIBRARIES ${target})
endfunction()

# One GoogleTest executable per tested folder, made of every .cpp file in the folder and linked with
# the given libraries; ENVIRONMENT adds variables (NAME=value) to every test's environment. Nothing
# is made while the folder has no tests.
function(kelvo_add_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  kelvo_target_defaults(${target})
  target_link_libraries(${target} PRIVATE ${arg_UNPARSED_ARGUMENTS} GTest::gtest GTest::gmock
    kelvo_testsupport)
  gtest_discover_tests(${target}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
  # Discovery passes a property value on only up to its first list separator, so a longer
  # environment is set by a file that ctest reads after the discovered tests.
  if(arg_ENVIRONMENT)
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake")
    file(WRITE "${file}" "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} \
PROPERTIES ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;${arg_ENVIRONMENT}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
  endif()
endfunction()
