# Effects compared and merged by key (the library under `mote diff` and `mote merge-driver`).
mote_add_test(effect_diff_test SOURCES src/effect_changes/tests/effect_diff_test.cpp LIBS effect_changes)
mote_add_test(effect_merge_test SOURCES src/effect_changes/tests/effect_merge_test.cpp LIBS effect_changes)
mote_add_test(mote_diff_test SOURCES tools/tests/mote_diff_test.cpp LIBS)
target_compile_definitions(mote_diff_test PRIVATE MOTE_EXECUTABLE="$<TARGET_FILE:mote>")
add_dependencies(mote_diff_test mote)
mote_add_test(mote_diff_frames_test SOURCES tools/tests/mote_diff_frames_test.cpp LIBS gpu LABELS gpu)
target_compile_definitions(mote_diff_frames_test PRIVATE MOTE_EXECUTABLE="$<TARGET_FILE:mote>")
add_dependencies(mote_diff_frames_test mote)
