# Assembles the kernel program from kernels/*.cl and writes it as a C++ byte array (cmake -P).
# Order: common.cl; every *_layouts.cl once per amplitude layout (df, rf, sc, sr), after the layout's
# definitions; every other .cl file once, in name order.
# Inputs: DIR (the kernels folder), OUT (the .cpp to write).
file(GLOB _files RELATIVE ${DIR} ${DIR}/*.cl)
list(SORT _files)
file(READ ${DIR}/common.cl _text)
set(_layouts "df 0 1" "rf 1 1" "sc 0 0" "sr 1 0")
foreach(_f ${_files})
  if(_f MATCHES "_layouts\\.cl$")
    file(READ ${DIR}/${_f} _body)
    foreach(_l ${_layouts})
      separate_arguments(_l)
      list(GET _l 0 _name)
      list(GET _l 1 _real)
      list(GET _l 2 _dfloat)
      string(APPEND _text "\n#define LAY ${_name}\n#define PH_REAL ${_real}\n#define PH_DFLOAT ${_dfloat}\n"
             "${_body}\n#undef LAY\n#undef PH_REAL\n#undef PH_DFLOAT\n")
    endforeach()
  endif()
endforeach()
foreach(_f ${_files})
  if(NOT _f MATCHES "_layouts\\.cl$" AND NOT _f STREQUAL "common.cl")
    file(READ ${DIR}/${_f} _body)
    string(APPEND _text "\n${_body}")
  endif()
endforeach()
file(WRITE ${OUT}.cl "${_text}")
file(READ ${OUT}.cl _hex HEX)
string(LENGTH "${_hex}" _hexlen)
math(EXPR _len "${_hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" _bytes "${_bytes}")
file(WRITE ${OUT}.tmp "// Generated from lib/gpu/kernels/*.cl by embed_kernels.cmake.\n#include <cstdint>\n"
     "extern \"C\" const char kerne_cl[] = {\n${_bytes}0x00};\n"
     "extern \"C\" const uint32_t kerne_cl_len = ${_len};\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
