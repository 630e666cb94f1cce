# One editor frame (GUI pass with the panel, simulation, prepare, preview pass) against the
# simulation alone.
if(TARGET brinmote_editor)
  mote_add_bench(editor_frame_bench SOURCES editor_frame_bench.cpp LIBS brinmote_editor)
endif()
