# Shared build helpers. Folders are discovered, so adding a library, tool or
# test suite never means editing the top-level list.

# Adds every direct sub-folder of DIR that has a CMakeLists.txt, in name order.
# A folder may list its own order in an ORDER file (one name a line) when its
# libraries depend on each other.
function(nexa_add_subdirs dir)
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(EXISTS ${base}/ORDER)
    file(STRINGS ${base}/ORDER ordered)
  else()
    set(ordered "")
  endif()
  file(GLOB children RELATIVE ${base} ${base}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT child IN_LIST ordered)
      list(APPEND ordered ${child})
    endif()
  endforeach()
  foreach(child IN LISTS ordered)
    if(IS_DIRECTORY ${base}/${child} AND EXISTS ${base}/${child}/CMakeLists.txt)
      add_subdirectory(${base}/${child})
    endif()
  endforeach()
endfunction()

# nexa_platform_library(NAME [DEPS lib...] [SYSTEM sys...] [HOST_SIDE])
# One stand-in: a shared library from src/*.cpp with include/ public. The
# module links every stand-in except those marked HOST_SIDE (the in-process
# host in host/, which builds the same way but consumes the module's interfaces).
function(nexa_platform_library name)
  cmake_parse_arguments(ARG "HOST_SIDE" "" "DEPS;SYSTEM" ${ARGN})
  if(NOT ARG_HOST_SIDE)
    set_property(GLOBAL APPEND PROPERTY NEXA_MODULE_PLATFORM_LIBS ${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  # Installed, a stand-in's headers sit in a folder of their own (cmake/NexaPackage.cmake).
  set(headers $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/NexaFileUtil/platform/${name}>)
  if(sources)
    add_library(${name} SHARED ${sources})
    target_include_directories(${name} PUBLIC ${headers} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_SYSTEM})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${headers})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# nexa_module_subsystem(NAME file...)
# One subsystem of the module as an object library named nexa_NAME. Its files
# see include/ and Source/ (so includes read "requests/support/AppHook.h"),
# and the module links every subsystem registered here.
function(nexa_module_subsystem name)
  set(target nexa_${name})
  add_library(${target} OBJECT ${ARGN})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/Source ${CMAKE_CURRENT_SOURCE_DIR})
  get_property(platform_libs GLOBAL PROPERTY NEXA_MODULE_PLATFORM_LIBS)
  target_link_libraries(${target} PUBLIC NexaFileUtilInterface ${platform_libs} PRIVATE PkgConfig::JSONCPP)
  # Without unique symbols the loader can really unload the module, so
  # FreeLibrary runs its unload-time hooks (ExitInstance, the trace switch).
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  # Only what carries NEXAFILEUTIL_API leaves the module.
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set_property(GLOBAL APPEND PROPERTY NEXA_MODULE_SUBSYSTEMS ${target})
endfunction()

# nexa_add_gtest(NAME SOURCES a.cpp ... [LIBS lib...])
# Each test case runs in a process of its own, so process-wide state
# (singletons, the trace switch) never leaks between cases. A case that runs
# no test fails: a name that discovery misread must not pass unseen.
include(GoogleTest)
if(DEFINED ENV{NEXA_CORPUS_DIR})
  set(nexa_corpus_default "$ENV{NEXA_CORPUS_DIR}")
else()
  set(nexa_corpus_default "${PROJECT_SOURCE_DIR}/../shared/corpus")
endif()
set(NEXA_CORPUS_DIR "${nexa_corpus_default}" CACHE PATH "Folder of the public sample files")
function(nexa_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "NEXA_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      ENVIRONMENT_MODIFICATION "NEXA_CORPUS_DIR=set:${NEXA_CORPUS_DIR}"
      FAIL_REGULAR_EXPRESSION "Running 0 tests from")
endfunction()

# nexa_add_suite([STANDINS_ONLY | SHARED_MODULE] [TEST_MODULES target...])
# One suite per tests/ folder: every .cpp in the folder becomes FOLDER_tests,
# linked against the module's subsystem objects (the shared module exports
# only its public line, and suites reach internals), every stand-in and the
# host, with Source/ and tests/ on its include path. STANDINS_ONLY leaves the
# module out (the stand-ins' own suite); SHARED_MODULE links the shipped
# module itself, for tests that need it as a library of its own and reach
# only what it exports.
# TEST_MODULES are helper modules the suite loads from the testmodules folder;
# they find the suite's own symbols, so it exports them. Helper modules and
# fixtures built for the tests live in sub-folders.
function(nexa_add_suite)
  cmake_parse_arguments(ARG "STANDINS_ONLY;SHARED_MODULE" "" "TEST_MODULES" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(target ${folder}_tests)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    get_property(platform_libs GLOBAL PROPERTY NEXA_MODULE_PLATFORM_LIBS)
    if(ARG_STANDINS_ONLY)
      set(module "")
    elseif(ARG_SHARED_MODULE)
      set(module NexaFileUtil)
    else()
      get_property(module GLOBAL PROPERTY NEXA_MODULE_SUBSYSTEMS)
    endif()
    nexa_add_gtest(${target} SOURCES ${sources}
      LIBS ${module} ${platform_libs} $<TARGET_NAME_IF_EXISTS:nexahost>)
    if(NOT ARG_STANDINS_ONLY)
      target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/Source ${PROJECT_SOURCE_DIR}/tests)
    endif()
    if(ARG_TEST_MODULES)
      set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
      target_compile_definitions(${target} PRIVATE NEXA_TEST_MODULES_DIR="${CMAKE_BINARY_DIR}/testmodules")
      add_dependencies(${target} ${ARG_TEST_MODULES})
    endif()
  endif()
  nexa_add_subdirs(.)
endfunction()

# nexa_add_benchmark(NAME SOURCES a.cpp ... [LIBS lib...])
function(nexa_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
