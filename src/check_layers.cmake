# Fails the build when a source under src/ includes a project header other
# than through "<folder>/<header>" of its own or a lower layer. The include
# roots already make an upward include fail to compile; this check also
# catches the path the compiler would still find ("../shell/x.h", searched
# from the including file's own folder) and names the layers involved.
#
# cmake -DSOURCE_DIR=<src> -DLAYERS=<layer;layer;...> -P check_layers.cmake
set(failures "")
set(rank 0)
foreach(layer IN LISTS LAYERS)
  set(rank_of_${layer} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" layer "${source}")
  if(NOT DEFINED rank_of_${layer})
    continue()  # main.cpp: above every layer
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" target "${header}")
    if(NOT header MATCHES "^[a-z_]+/[^/]+$" OR NOT DEFINED rank_of_${target})
      string(APPEND failures "  ${source}: \"${header}\" is not <folder>/<header> of a layer\n")
    elseif(rank_of_${target} GREATER rank_of_${layer})
      string(APPEND failures "  ${source}: \"${header}\" belongs to ${target}, a layer above ${layer}\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes against the layer order (docs/architecture.md):\n${failures}")
endif()
