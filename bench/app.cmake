# One editor frame (GUI pass with the panel, simulation, prepare, preview pass) against the
# simulation alone.
mote_add_bench(editor_frame_bench SOURCES editor_frame_bench.cpp LIBS brinmote_editor editor_panels)
