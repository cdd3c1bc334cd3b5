# Reading the maker's DSA public key file: lines "p = <hex>", "q = <hex>", "g = <hex>",
# "y = <hex>" (unsigned big-endian, fixed length: p, g and y 256 digits, q 40 digits); "#" starts
# a comment line.

# qz_updsvc_read_key(<file> <prefix>) sets <prefix>_p, _q, _g and _y (upper-case hexadecimal) or
# stops the configuration with the reason.
function(qz_updsvc_read_key file prefix)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "tovUpdSv key file ${file} does not exist")
  endif()
  file(STRINGS "${file}" lines)
  set(seen "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#.*)?$")
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*([pqgy])[ \t]*=[ \t]*([0-9A-Fa-f]+)[ \t]*$")
      message(FATAL_ERROR "tovUpdSv key file ${file}: unreadable line \"${line}\"")
    endif()
    set(name ${CMAKE_MATCH_1})
    string(TOUPPER "${CMAKE_MATCH_2}" value)
    if(name IN_LIST seen)
      message(FATAL_ERROR "tovUpdSv key file ${file}: ${name} is given twice")
    endif()
    list(APPEND seen ${name})
    set(value_${name} ${value})
  endforeach()
  foreach(name p q g y)
    if(NOT name IN_LIST seen)
      message(FATAL_ERROR "tovUpdSv key file ${file}: ${name} is missing")
    endif()
    string(LENGTH "${value_${name}}" digits)
    if(name STREQUAL "q")
      set(want 40)
    else()
      set(want 256)
    endif()
    if(NOT digits EQUAL want)
      message(FATAL_ERROR "tovUpdSv key file ${file}: ${name} has ${digits} hexadecimal digits, not ${want}")
    endif()
  endforeach()
  # q must use all of its 20 bytes (signatures are twice its length) and p must be an odd
  # 1024-bit number.
  if(value_q MATCHES "^00" OR value_p MATCHES "^00" OR NOT value_p MATCHES "[13579BDF]$")
    message(FATAL_ERROR "tovUpdSv key file ${file}: p or q is not a full-length DSA value")
  endif()
  foreach(name p q g y)
    set(${prefix}_${name} ${value_${name}} PARENT_SCOPE)
  endforeach()
endfunction()

# qz_updsvc_hex_to_bytes(<hex> <out>) turns "0A1B" into "0x0A, 0x1B".
function(qz_updsvc_hex_to_bytes hex out)
  string(REGEX REPLACE "([0-9A-F][0-9A-F])" "0x\\1, " body "${hex}")
  string(REGEX REPLACE ", $" "" body "${body}")
  set(${out} "${body}" PARENT_SCOPE)
endfunction()

# qz_updsvc_is_test_key(<file> <test key file> <out>) sets <out> to true when <file> holds the
# same key as <test key file>, however it is spelled, else to false.
function(qz_updsvc_is_test_key file testfile out)
  qz_updsvc_read_key(${file} key)
  qz_updsvc_read_key(${testfile} testkey)
  if(key_p STREQUAL testkey_p AND key_q STREQUAL testkey_q AND key_g STREQUAL testkey_g
     AND key_y STREQUAL testkey_y)
    set(${out} true PARENT_SCOPE)
  else()
    set(${out} false PARENT_SCOPE)
  endif()
endfunction()
