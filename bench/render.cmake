# ParticleRenderer::prepare (instance building and upload) against copying the same bytes.
mote_add_bench(particle_prepare_bench SOURCES particle_prepare_bench.cpp LIBS brinmote_render)
