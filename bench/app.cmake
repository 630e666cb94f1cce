# One editor frame (GUI pass with the panel, simulation, prepare, preview pass) against the
# simulation alone.
mote_add_bench(editor_frame_bench SOURCES editor_frame_bench.cpp LIBS brinmote_editor editor_panels)
# The time from a click on a checkbox to the frame that shows it, while a heavy preview plays,
# with and without the preview's cadence and its passes drawn in parts. Its smoke run takes the
# lighter effect only, without the cadence alone: in a sanitizer build a frame at 100,000
# particles takes many seconds.
mote_add_bench(click_latency_bench SOURCES click_latency_bench.cpp
               LIBS brinmote_editor editor_panels shell_key_queue
               SMOKE_FILTER "live:10000/cadence:[02]")
