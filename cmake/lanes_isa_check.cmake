# Disassembles the library's archives (-DOBJDUMP=..., -DARCHIVES=a;b) and
# fails if any function outside the AVX2 copy of the lanes (its names hold
# "avx2::") has an AVX instruction: a VEX-encoded one or a ymm/zmm register.
# Such a function would be an inline function or template the AVX2 objects
# compiled and the linker may keep in place of the baseline's copy, so that
# a CPU without AVX2 would fault. It also fails if the AVX2 copy holds no ymm
# register at all (its objects were not compiled for AVX2).
foreach(archive IN LISTS ARCHIVES)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn -C ${archive}
    OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${archive}")
  endif()
  # A list's separator would cut a name in two.
  string(REPLACE ";" "," text "${text}")
  string(REGEX MATCHALL "\n[0-9a-f]+ <[^\n]*>:\n|\tv[a-z0-9]+ |%[yz]mm[0-9]+" tokens "${text}")
  set(function "")
  set(offenders "")
  set(avx2_ymm FALSE)
  foreach(token IN LISTS tokens)
    if(token MATCHES "^\n[0-9a-f]+ <(.*)>:\n$")
      set(function "${CMAKE_MATCH_1}")
    elseif(function MATCHES "avx2::")
      if(token MATCHES "^%ymm")
        set(avx2_ymm TRUE)
      endif()
    else()
      list(APPEND offenders "${function}: ${token}")
    endif()
  endforeach()
  if(offenders)
    list(REMOVE_DUPLICATES offenders)
    list(JOIN offenders "\n  " lines)
    message(FATAL_ERROR "${archive}: AVX instructions outside the AVX2 copy of the lanes:\n  ${lines}")
  endif()
  if(NOT avx2_ymm)
    message(FATAL_ERROR "${archive}: the AVX2 copy of the lanes uses no ymm register")
  endif()
  message(STATUS "${archive}: AVX instructions only in the AVX2 copy of the lanes")
endforeach()
