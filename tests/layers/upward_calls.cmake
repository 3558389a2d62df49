# Proves that no layer's library calls into a layer above it, which an
# include check cannot see when a lower header declares a function that a
# higher layer defines. Every symbol a layer's library leaves undefined must
# be defined in the same or a lower layer, or be named in ALLOWED (a list of
# plain function names, each a known and documented exception).
#
# cmake -DNM=<nm> -DLIBS=<lib of each layer, bottom up, "|"-separated>
#       -DLAYERS=<layer list> -DALLOWED=<names> -P upward_calls.cmake
string(REPLACE "|" ";" LIBS "${LIBS}")
list(LENGTH LAYERS count)
math(EXPR last "${count} - 1")

foreach(i RANGE ${last})
  list(GET LIBS ${i} lib)
  execute_process(COMMAND ${NM} -g --defined-only ${lib} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${lib}")
  endif()
  string(REGEX MATCHALL "[0-9a-fA-F]+ [TDBR] [^\n]+" lines "${out}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]+ [TDBR] " "" symbol "${line}")
    string(MD5 key "${symbol}")
    if(NOT DEFINED layer_of_${key})
      set(layer_of_${key} ${i})
    endif()
  endforeach()
endforeach()

set(failures "")
foreach(i RANGE ${last})
  list(GET LIBS ${i} lib)
  list(GET LAYERS ${i} layer)
  execute_process(COMMAND ${NM} -u ${lib} OUTPUT_VARIABLE out)
  string(REGEX MATCHALL "U [^\n]+" lines "${out}")
  list(REMOVE_DUPLICATES lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^U " "" symbol "${line}")
    string(MD5 key "${symbol}")
    if(DEFINED layer_of_${key} AND layer_of_${key} GREATER i)
      set(allowed FALSE)
      foreach(name IN LISTS ALLOWED)
        string(LENGTH "${name}" length)
        if(symbol MATCHES "${length}${name}")  # a mangled name holds the length before the name
          set(allowed TRUE)
        endif()
      endforeach()
      if(NOT allowed)
        list(GET LAYERS ${layer_of_${key}} above)
        string(APPEND failures "  ${layer} calls ${symbol}, defined in ${above}\n")
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Calls against the layer order (docs/architecture.md):\n${failures}")
endif()
