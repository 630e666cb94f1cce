# document_state: atomic writes, backups, the watcher and documents, on real files.
mote_add_test(file_io_test SOURCES document_state/tests/file_io_test.cpp LIBS document_state)
mote_add_test(file_io_flush_test SOURCES document_state/tests/file_io_flush_test.cpp LIBS document_state ${CMAKE_DL_LIBS})
mote_add_test(backups_test SOURCES document_state/tests/backups_test.cpp LIBS document_state)
mote_add_test(document_test SOURCES document_state/tests/document_test.cpp LIBS document_state)
mote_add_test(watch_test SOURCES document_state/tests/watch_test.cpp LIBS document_state)
mote_add_test(recovery_test SOURCES document_state/tests/recovery_test.cpp LIBS document_state text)
mote_add_test(watch_error_test SOURCES document_state/tests/watch_error_test.cpp LIBS document_state ${CMAKE_DL_LIBS})

# The effect as a document payload.
mote_add_test(particle_file_format_test SOURCES src/effect_documents/tests/particle_file_format_test.cpp LIBS effect_documents document_state)
