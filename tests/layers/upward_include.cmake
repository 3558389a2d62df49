# Proves that the layer order holds in the build: a source of the store
# layer, compiled with exactly the include roots the store library gets,
# finds a store header and a console header but not a shell header; and the
# include check rejects an upward include and a relative one.
#
# cmake -DCXX=<compiler> -DROOTS=<include path of ldg_store, "|"-separated> -DCHECK=<check_layers.cmake>
#       -DLAYERS=<layer list> -DWORK=<scratch directory> -P upward_include.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(flags -std=c++20 -fsyntax-only)
string(REPLACE "|" ";" ROOTS "${ROOTS}")
list(REMOVE_ITEM ROOTS "")
foreach(root IN LISTS ROOTS)
  list(APPEND flags -I${root})
endforeach()

function(compile name text expect_ok)
  file(WRITE ${WORK}/${name}.cpp "${text}\n")
  execute_process(COMMAND ${CXX} ${flags} ${WORK}/${name}.cpp RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: a store source could not include its own or a lower layer's header:\n${err}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "${name}: a store source could include a header of a higher layer")
  elseif(NOT expect_ok AND NOT err MATCHES "main_menu\\.h")
    message(FATAL_ERROR "${name}: failed, but not for want of the header:\n${err}")
  endif()
endfunction()

compile(own_and_lower "#include \"store/file_set.h\"\n#include \"console/prompts.h\"\n#include \"core/settings.h\"" TRUE)
compile(upward "#include \"shell/main_menu.h\"" FALSE)

# The include check, on a copy of a tree with one upward and one relative include.
function(check_tree name text expect_message)
  set(tree ${WORK}/${name})
  file(WRITE ${tree}/core/a.h "#pragma once\n")
  file(WRITE ${tree}/store/b.cpp "#include \"core/a.h\"\n${text}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} "-DLAYERS=${LAYERS}" -P ${CHECK}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(expect_message STREQUAL "")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name}: the include check refused a tree that keeps the order:\n${err}")
    endif()
  elseif(rc EQUAL 0 OR NOT err MATCHES "${expect_message}")
    message(FATAL_ERROR "${name}: the include check let it pass or said the wrong thing:\n${err}")
  endif()
endfunction()

check_tree(keeps_order "" "")
check_tree(upward "#include \"shell/x.h\"" "store/b.cpp: \"shell/x.h\" belongs to shell, a layer above store")
check_tree(relative "#include \"../shell/x.h\"" "store/b.cpp: \"../shell/x.h\" is not <folder>/<header> of a layer")
