# The WebGPU layer: handles, adapter choice and the headless device, and smoke tests that render
# through Dawn for real (OpenGL ES on Mesa's llvmpipe on machines without a GPU).
mote_add_test(handles_test SOURCES gpu/tests/handles_test.cpp LIBS gpu)
mote_add_test(surface_test SOURCES gpu/tests/surface_test.cpp LIBS gpu)
mote_add_test(surface_recovery_test SOURCES gpu/tests/surface_recovery_test.cpp LIBS gpu)
mote_add_test(driver_messages_test SOURCES gpu/tests/driver_messages_test.cpp LIBS gpu_internals)
mote_add_test(error_sink_test SOURCES gpu/tests/error_sink_test.cpp LIBS gpu)
mote_add_test(adapter_choice_test SOURCES gpu/tests/adapter_choice_test.cpp LIBS gpu)
mote_add_test(adapter_probe_test SOURCES gpu/tests/adapter_probe_test.cpp LIBS gpu_internals
  LABELS gpu)
mote_add_test(device_test SOURCES gpu/tests/device_test.cpp LIBS gpu_internals LABELS gpu)
mote_add_test(render_smoke_test SOURCES gpu/tests/render_smoke_test.cpp LIBS gpu LABELS gpu)
mote_embed(render_smoke_test gpu_smoke_wgsl ${CMAKE_CURRENT_SOURCE_DIR}/shaders/gpu_smoke.wgsl)
