# Reading and writing a typical .particle file, against copying the same bytes.
mote_add_bench(particle_format_bench SOURCES particle_format_bench.cpp LIBS brinmote)
