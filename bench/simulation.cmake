# The particle simulation at steady state: update + collect per frame against a copy of the
# same bytes, and the two builds of the per-particle loops.
mote_add_bench(simulation_bench SOURCES simulation_bench.cpp LIBS brinmote)
# One layer of N particles against eight layers of N/8, stepped in turn in one run.
mote_add_bench(layers_bench SOURCES layers_bench.cpp LIBS brinmote)
# One thread, the pool and the adaptive choice between them, quiet and beside two busy processes.
# Its smoke run takes the smallest size only: the others keep three large systems, twice.
mote_add_bench(thread_choice_bench SOURCES thread_choice_bench.cpp LIBS brinmote
               SMOKE_FILTER "live:10000/")
# A seek to a random moment of the first 10 s, snapshot restore included, against plain steps.
# Its smoke run takes the smaller effect only: the larger one's first ten seconds are slow to
# simulate in the sanitizer build.
mote_add_bench(seek_bench SOURCES seek_bench.cpp LIBS brinmote SMOKE_FILTER "BM_SeekAgainstSteps/10000")
# The update with the noise, forces and collision modules against the plain update, same run.
# Its smoke run takes the smaller size only.
mote_add_bench(field_modules_bench SOURCES field_modules_bench.cpp LIBS brinmote
               SMOKE_FILTER "live:100000$")
