# UTF-8 text, vector and matrix math, section headers, the effect model and its .particle text format, and
# the `mote fmt` / `mote lint` tools.
mote_add_test(simple_vectors_test SOURCES math/tests/simple_vectors_test.cpp LIBS math)
mote_add_test(matrix4_test SOURCES math/tests/matrix4_test.cpp LIBS math)
mote_add_test(utf8_test SOURCES text/tests/utf8_test.cpp LIBS text)
mote_add_test(header_parsing_test SOURCES header_parsing/tests/header_parsing_test.cpp LIBS header_parsing)
mote_add_test(float_text_test SOURCES src/effect/tests/float_text_test.cpp LIBS brinmote)
mote_add_test(curve_test SOURCES src/effect/tests/curve_test.cpp LIBS brinmote)
mote_add_test(gradient_test SOURCES src/effect/tests/gradient_test.cpp LIBS brinmote)
mote_add_test(particle_effect_test SOURCES src/effect/tests/particle_effect_test.cpp LIBS brinmote)
mote_add_test(particle_reader_test SOURCES src/effect/tests/particle_reader_test.cpp LIBS brinmote effect_documents
              document_state header_parsing)
mote_add_test(particle_lint_test SOURCES src/effect/tests/particle_lint_test.cpp LIBS brinmote)
# The noise, forces and collision sections: reader, linter and writer.
mote_add_test(field_module_text_test SOURCES src/effect/tests/field_module_text_test.cpp LIBS brinmote)
mote_add_test(look_text_test SOURCES src/effect/tests/look_text_test.cpp LIBS brinmote)
mote_add_test(mote_tool_test SOURCES tools/tests/mote_tool_test.cpp LIBS)
target_compile_definitions(mote_tool_test PRIVATE MOTE_EXECUTABLE="$<TARGET_FILE:mote>")
add_dependencies(mote_tool_test mote)
