# cmake -DNM=nm -DLIBRARY=file -P undefined_framework_symbols.cmake
# Fails when LIBRARY leaves a symbol of the framework undefined (one of
# namespace zun, or a C name starting with zun), but the descriptors and value
# operations of the module's records.
execute_process(COMMAND ${NM} --undefined-only --demangle ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(missing "")
foreach(line ${lines})
  string(REGEX REPLACE "^ *[A-Za-z] +" "" name "${line}")
  if(name MATCHES "^zun" AND NOT name MATCHES "^zun::([A-Za-z0-9_]+::)*zun_(descriptor|value_operations)_")
    string(APPEND missing "  ${name}\n")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "inline code of the public headers calls what zun::host lacks:\n${missing}"
                      "Define it in zun/rtl, or keep it out of the public headers' inline code.")
endif()
