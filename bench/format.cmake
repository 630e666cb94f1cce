# Reading and writing a typical .particle file, against copying the same bytes.
if(TARGET brinmote)
  mote_add_bench(particle_format_bench SOURCES particle_format_bench.cpp LIBS brinmote)
endif()
