# locale: string tables, language detection and lookup.
mote_add_test(locale_test SOURCES editor/src/locale/tests/locale_test.cpp LIBS brinmote_editor)
