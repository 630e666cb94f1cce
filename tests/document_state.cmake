# document_state: atomic writes, backups, the watcher and documents, on real files.
mote_add_test(file_io_test SOURCES file_io_test.cpp LIBS document_state)
mote_add_test(file_io_flush_test SOURCES file_io_flush_test.cpp LIBS document_state ${CMAKE_DL_LIBS})
mote_add_test(backups_test SOURCES backups_test.cpp LIBS document_state)
mote_add_test(document_test SOURCES document_test.cpp LIBS document_state)
mote_add_test(watch_test SOURCES watch_test.cpp LIBS document_state)
mote_add_test(recovery_test SOURCES recovery_test.cpp LIBS document_state text)
mote_add_test(watch_error_test SOURCES watch_error_test.cpp LIBS document_state ${CMAKE_DL_LIBS})

# The effect as a document payload.
mote_add_test(effect_document_test SOURCES effect_document_test.cpp LIBS effect_documents document_state)
