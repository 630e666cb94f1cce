# Writes SOURCE's bytes into CPP as a byte array exposed through HEADER as a std::string_view.
file(READ ${SOURCE} content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
file(WRITE ${HEADER}
"#pragma once\n#include <string_view>\n\n// Generated from ${SOURCE}; do not edit.\nextern const std::string_view ${SYMBOL};\n")
file(WRITE ${CPP}
"#include \"embedded/${SYMBOL}.h\"\n\nnamespace {\nconst char k_bytes[] = {${bytes} '\\0'};\n}\n\nconst std::string_view ${SYMBOL}{k_bytes, ${size}};\n")
