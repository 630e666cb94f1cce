# The WebGPU layer: handles, adapter choice and the headless device, and smoke tests that render
# through Dawn for real (OpenGL ES on Mesa's llvmpipe on machines without a GPU).
mote_add_test(gpu_handles_test SOURCES gpu_handles_test.cpp LIBS gpu)
mote_add_test(gpu_surface_test SOURCES gpu_surface_test.cpp LIBS gpu)
mote_add_test(gpu_surface_recovery_test SOURCES gpu_surface_recovery_test.cpp LIBS gpu)
mote_add_test(gpu_driver_messages_test SOURCES gpu_driver_messages_test.cpp LIBS gpu_internals)
mote_add_test(gpu_error_sink_test SOURCES gpu_error_sink_test.cpp LIBS gpu)
mote_add_test(gpu_device_test SOURCES gpu_device_test.cpp LIBS gpu_internals LABELS gpu)
mote_add_test(gpu_render_test SOURCES gpu_render_test.cpp LIBS gpu LABELS gpu)
mote_embed(gpu_render_test gpu_smoke_wgsl ${CMAKE_CURRENT_SOURCE_DIR}/shaders/gpu_smoke.wgsl)
