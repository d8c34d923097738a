# Layers see only what lies below them.
#
# Every library of a layer exposes its own folder through a folder of links in
# the build tree, and include paths pass down link dependencies only. A
# header of a layer above is therefore not on the include path of the layer
# below: `#include "app/program.h"` in foundation/ fails to compile, and the
# direction of the arrows is stated once, by target_link_libraries.
#
# The programs, tools and tests at the top include from the source root.

function(prunex_expose target folder)
  set(dir ${CMAKE_BINARY_DIR}/layers/${folder})
  if(NOT EXISTS ${dir}/${folder})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${dir})
  else()
    target_include_directories(${target} PUBLIC ${dir})
  endif()
endfunction()

# A layer's library: its folder's sources (none: headers only) and the layers
# it stands on.
function(prunex_layer target folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ${ARGN} prunex_warnings)
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARGN} prunex_warnings)
  endif()
  prunex_expose(${target} ${folder})
endfunction()
