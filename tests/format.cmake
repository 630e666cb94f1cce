# UTF-8 text, vector and matrix math, section headers, the effect model and its .particle text format, and
# the `mote fmt` / `mote lint` tools.
mote_add_test(simple_vectors_test SOURCES simple_vectors_test.cpp LIBS math)
mote_add_test(matrix4_test SOURCES matrix4_test.cpp LIBS math)
mote_add_test(utf8_test SOURCES utf8_test.cpp LIBS text)
mote_add_test(header_parsing_test SOURCES header_parsing_test.cpp LIBS header_parsing)
mote_add_test(float_text_test SOURCES float_text_test.cpp LIBS brinmote)
mote_add_test(curve_test SOURCES curve_test.cpp LIBS brinmote)
mote_add_test(gradient_test SOURCES gradient_test.cpp LIBS brinmote)
mote_add_test(particle_effect_test SOURCES particle_effect_test.cpp LIBS brinmote)
mote_add_test(particle_format_test SOURCES particle_format_test.cpp LIBS brinmote effect_documents
              document_state header_parsing)
mote_add_test(particle_lint_test SOURCES particle_lint_test.cpp LIBS brinmote)
mote_add_test(mote_tool_test SOURCES mote_tool_test.cpp LIBS)
target_compile_definitions(mote_tool_test PRIVATE MOTE_EXECUTABLE="$<TARGET_FILE:mote>")
add_dependencies(mote_tool_test mote)
