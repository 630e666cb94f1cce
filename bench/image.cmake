# Decoding large PNGs with our decoder, against stb_image's decoding of the same files.
find_package(ZLIB REQUIRED)
mote_add_bench(png_decode_bench SOURCES png_decode_bench.cpp LIBS image_files_internals ZLIB::ZLIB)
