# The library's interface as it is built against the one the repository
# records: the dynamic symbols it defines (nm -D --defined-only) must be
# exactly the lines of capi/symbols.txt, and its SONAME libstructural.so.MAJOR
# with MAJOR the header's STRUCTURAL_VERSION_MAJOR. Variables: LIBRARY, SYMBOLS,
# NM, READELF, MAJOR.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D --defined-only ${LIBRARY} failed:\n${err}")
endif()
string(REGEX REPLACE "\n$" "" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
set(exported "")
foreach(line IN LISTS lines)
  # "address type name", or "type name" for an absolute symbol without an address
  string(REGEX REPLACE "^.* " "" name "${line}")
  string(REGEX REPLACE "@.*$" "" name "${name}")
  list(APPEND exported "${name}")
endforeach()
list(SORT exported)

file(STRINGS ${SYMBOLS} recorded REGEX "^[^#]")
list(SORT recorded)

set(added ${exported})
list(REMOVE_ITEM added ${recorded})
set(missing ${recorded})
list(REMOVE_ITEM missing ${exported})
if(added OR missing)
  list(JOIN added "\n  " added)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR
    "libstructural.so exports other symbols than capi/symbols.txt lists.\n"
    "Exported but not listed:\n  ${added}\n"
    "Listed but not exported:\n  ${missing}\n"
    "A new function of <structural/structural.h> is added to the list (and the minor version raised); "
    "a function removed or changed needs a new major version, which is a new SONAME "
    "(docs/c-interface.md, \"Compatibility\").")
endif()
list(LENGTH exported count)

execute_process(COMMAND ${READELF} -d ${LIBRARY}
  RESULT_VARIABLE status OUTPUT_VARIABLE dynamic ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} -d ${LIBRARY} failed:\n${err}")
endif()
if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libstructural\\.so\\.${MAJOR}\\]")
  string(REGEX MATCH "\\(SONAME\\)[^\n]*" soname "${dynamic}")
  message(FATAL_ERROR "the SONAME is not libstructural.so.${MAJOR}: ${soname}")
endif()
message(STATUS "${count} structural_* functions exported, as listed; SONAME libstructural.so.${MAJOR}")
