# ParticleRenderer::prepare (instance building and upload) against copying the same bytes.
mote_add_bench(particle_prepare_bench SOURCES particle_prepare_bench.cpp LIBS brinmote_render)
# The preview pass at many particles against a trivial shader drawing the same quads.
mote_add_bench(preview_pass_bench SOURCES preview_pass_bench.cpp LIBS brinmote_editor)
# The CPU side of a preview frame (update, collect, prepare) on one thread and on all, against
# copying the bytes it writes with the same threads.
mote_add_bench(particle_frame_bench SOURCES particle_frame_bench.cpp LIBS brinmote_render)
# Prepare with stretched quads against billboards, and the update with speed and spin curves
# against the plain update.
mote_add_bench(look_bench SOURCES look_bench.cpp LIBS brinmote_render)
