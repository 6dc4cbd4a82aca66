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

# kiostra_test(<name> SOURCES ... LIBS ...) : a GoogleTest executable run by CTest with the
# offscreen Qt platform.
function(kiostra_test name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_link_libraries(${name} PRIVATE ${K_LIBS} kiostra_testsupport GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()
