# Image files: decoding with limits, mip chains and where texture names lead.
mote_add_test(image_decode_test SOURCES image_decode_test.cpp LIBS image_files)
mote_add_test(mip_chain_test SOURCES mip_chain_test.cpp LIBS image_files)
mote_add_test(texture_path_test SOURCES texture_path_test.cpp LIBS image_files)
