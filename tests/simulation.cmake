# The particle simulation: spawning, the system, the per-particle loops, allocations, `mote sim`.
mote_add_test(spawn_test SOURCES src/effect/tests/spawn_test.cpp LIBS brinmote_internals LABELS tsan)
mote_add_test(emitter_test SOURCES src/effect/tests/emitter_test.cpp LIBS brinmote_internals LABELS tsan)
mote_add_test(particle_system_test SOURCES src/effect/tests/particle_system_test.cpp LIBS brinmote LABELS tsan)
mote_add_test(layered_system_test SOURCES src/effect/tests/layered_system_test.cpp LIBS brinmote_internals LABELS tsan)
mote_add_test(particle_kernels_test SOURCES src/effect/tests/particle_kernels_test.cpp LIBS brinmote LABELS tsan)
mote_add_test(field_kernels_test SOURCES src/effect/tests/field_kernels_test.cpp LIBS brinmote LABELS tsan)
mote_add_test(look_simulation_test SOURCES src/effect/tests/look_simulation_test.cpp LIBS brinmote_internals LABELS tsan)
# Replaces the global operator new, so it gets an executable of its own.
mote_add_test(simulation_alloc_test SOURCES src/effect/tests/simulation_alloc_test.cpp LIBS brinmote LABELS tsan)

mote_add_test(mote_sim_test SOURCES tools/tests/mote_sim_test.cpp LIBS brinmote)
target_compile_definitions(mote_sim_test PRIVATE MOTE_EXECUTABLE="$<TARGET_FILE:mote>")
add_dependencies(mote_sim_test mote)
# The threaded update and collect against the single-threaded ones, bit for bit.
mote_add_test(particle_threads_test SOURCES src/effect/tests/particle_threads_test.cpp LIBS brinmote LABELS tsan)
# Seeking to an exact moment through snapshots, against stepping from the start.
mote_add_test(timeline_test SOURCES src/effect/tests/timeline_test.cpp LIBS brinmote LABELS tsan)
mote_add_test(prewarm_test SOURCES src/effect/tests/prewarm_test.cpp LIBS brinmote_internals LABELS tsan)
# The choice between one thread and the pool, on a fake clock.
mote_add_test(split_choice_test SOURCES src/effect/tests/split_choice_test.cpp LIBS brinmote LABELS tsan)

# The label tsan marks the simulation's own tests, which the ThreadSanitizer build (preset tsan)
# builds through this target and runs; the rest of the project stays out of that build.
add_custom_target(tsan_tests)
add_dependencies(tsan_tests spawn_test emitter_test particle_system_test layered_system_test
                 particle_kernels_test simulation_alloc_test particle_threads_test timeline_test
                 prewarm_test
                 split_choice_test field_kernels_test look_simulation_test)
