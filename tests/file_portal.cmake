# file_portal: the desktop's file dialog over D-Bus. The chooser's tests start a dbus-daemon of
# their own and serve a fake portal on it.
mote_add_test(file_uri_test SOURCES file_portal/tests/file_uri_test.cpp LIBS file_portal_internals)
mote_add_test(session_bus_test SOURCES file_portal/tests/session_bus_test.cpp LIBS file_portal)
mote_add_test(portal_chooser_test
              SOURCES file_portal/tests/portal_chooser_test.cpp file_portal/tests/fake_portal.cpp
                      file_portal/tests/private_bus.cpp
              LIBS file_portal PkgConfig::GIO LABELS dbus)
