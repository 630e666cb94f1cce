# Image files: decoding with limits, mip chains and where texture names lead.
find_package(ZLIB REQUIRED)
mote_add_test(decode_image_test SOURCES image/tests/decode_image_test.cpp LIBS image_files_internals ZLIB::ZLIB)
target_compile_definitions(decode_image_test PRIVATE
                           MOTE_IMAGE_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/image_corpus"
                           MOTE_IMAGE_REGRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/image_regressions"
                           MOTE_IMAGE_BOMB_SEEDS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/bomb_seeds")
mote_add_test(mip_chain_test SOURCES image/tests/mip_chain_test.cpp LIBS image_files)
mote_add_test(texture_path_test SOURCES image/tests/texture_path_test.cpp LIBS image_files)
# Our PNG decoder against stb_image's, and its peak of memory.
mote_add_test(image_png_test SOURCES image/tests/png_decoder_test.cpp LIBS image_files_internals ZLIB::ZLIB)
target_compile_definitions(image_png_test PRIVATE
                           MOTE_IMAGE_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/image_corpus")
