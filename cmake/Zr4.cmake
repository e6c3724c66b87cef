# zr4_library(name folder): a static library of every source file of one folder (not its
# sub-folders that have their own CMakeLists). New modules are picked up by re-running cmake.
function(zr4_library name folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  list(FILTER srcs EXCLUDE REGEX ".*_main\\.cpp$")
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# zr4_test(name folder [LIBS libraries] [THREADED filter]): one GoogleTest program per test
# folder, linked with the given libraries (default: every subsystem). Tests that match the
# filter (a GoogleTest filter, "Suite.*:Other.Test") run more than one thread: they carry the
# CTest label `threaded`, and the program is part of the target `threaded_tests`.
# The sanitized builds run several times slower: their tests (and the program runs in them,
# see tests/support) get longer before they count as hung.
if(ZR4_SANITIZE OR ZR4_TSAN)
  set(ZR4_TEST_TIMEOUT 1200)
else()
  set(ZR4_TEST_TIMEOUT 300)
endif()

# The tests' own code is a thin layer over the libraries they call, and most of the build's
# time went into optimising it: it is built at -O1 (the flow warnings still run), and without
# optimisation under the sanitizers, whose instrumented optimiser is slower still.
if(ZR4_SANITIZE OR ZR4_TSAN)
  set(ZR4_TEST_OPTIMISE -O0)
else()
  set(ZR4_TEST_OPTIMISE -O1)
endif()

function(zr4_test name folder)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "THREADED" "LIBS")
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # The helpers every test program shares, built once for all of them.
  if(NOT TARGET zr4_test_support)
    add_library(zr4_test_support STATIC ${CMAKE_SOURCE_DIR}/tests/support/test_support.cpp
        ${CMAKE_SOURCE_DIR}/tests/support/keyscript.cpp)
    target_include_directories(zr4_test_support PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(zr4_test_support PRIVATE GTest::gtest)
    target_compile_definitions(zr4_test_support PRIVATE ZR4_GAME_DIR="${ZR4_GAME_DIR}"
        ZR4_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZR4_BINARY_DIR="${CMAKE_BINARY_DIR}"
        ZR4_SCENE_RUN="${CMAKE_BINARY_DIR}/tests/scene_run")
    target_compile_options(zr4_test_support PRIVATE ${ZR4_TEST_OPTIMISE})
  endif()
  # Programs linked with every subsystem also get the fake world of the simulation's tests.
  set(support)
  set(libs ${ARG_LIBS})
  if(NOT libs)
    set(libs mkworld_upper_writers zr4_all)
    list(APPEND support ${CMAKE_SOURCE_DIR}/tests/support/world_fake.cpp)
  endif()
  add_executable(${name} ${srcs} ${support})
  target_link_libraries(${name} PRIVATE zr4_test_support mkworld_writers ${libs} GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${ZR4_TEST_OPTIMISE})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ZR4_GAME_DIR="${ZR4_GAME_DIR}"
      ZR4_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZR4_BINARY_DIR="${CMAKE_BINARY_DIR}"
      ZR4_SCENE_RUN="${CMAKE_BINARY_DIR}/tests/scene_run")
  add_dependencies(${name} zr4sim world)
  if(ARG_THREADED)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_THREADED}"
        TEST_LIST ${name}_single PROPERTIES TIMEOUT ${ZR4_TEST_TIMEOUT})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_THREADED}"
        TEST_LIST ${name}_threaded PROPERTIES TIMEOUT ${ZR4_TEST_TIMEOUT} LABELS threaded)
    add_dependencies(threaded_tests ${name})
  else()
    # The whole-program runs take minutes; a clean machine has no timings of an earlier run, so
    # their cost starts them first rather than last.
    set(cost 0)
    if(folder STREQUAL "tests/e2e")
      set(cost 1000)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ZR4_TEST_TIMEOUT} COST ${cost})
  endif()
endfunction()
