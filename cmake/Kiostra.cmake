# kiostra_library(<folder>) : one static library per source folder, named kiostra_<folder>,
# built from every .cpp/.h in it, linking the libraries given after LIBS.
function(kiostra_library folder)
  cmake_parse_arguments(K "" "" "LIBS" ${ARGN})
  file(GLOB _cpp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _h CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(_cpp)
    add_library(kiostra_${folder} STATIC ${_cpp} ${_h})
    target_include_directories(kiostra_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(kiostra_${folder} PUBLIC ${K_LIBS})
  else()
    add_library(kiostra_${folder} INTERFACE)
    target_include_directories(kiostra_${folder} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(kiostra_${folder} INTERFACE ${K_LIBS})
  endif()
endfunction()

# kiostra_test(<name> SOURCES ... LIBS ... [TEST_FILTER <gtest filter>]) : a GoogleTest
# executable run by CTest with the offscreen Qt platform; TEST_FILTER leaves out of that run the
# cases that only a real screen can check (run by a test of their own).
function(kiostra_test name)
  cmake_parse_arguments(K "" "TEST_FILTER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_link_libraries(${name} PRIVATE ${K_LIBS} kiostra_testsupport GTest::gtest GTest::gmock)
  set(filter)
  if(K_TEST_FILTER)
    set(filter TEST_FILTER "${K_TEST_FILTER}")
  endif()
  gtest_discover_tests(${name}
    ${filter}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()
