# mote_embed(<target> <symbol> <file>)
# Compiles <file> into <target> as `extern const std::string_view <symbol>;`, declared in the
# generated header "embedded/<symbol>.h". Used for WGSL shaders, string tables and fonts, so
# the program carries their text and bytes and rebuilds when they change.
set(MOTE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(mote_embed target symbol file)
  get_filename_component(source ${file} ABSOLUTE)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded_${target})
  set(header ${out_dir}/embedded/${symbol}.h)
  set(cpp ${out_dir}/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${header} ${cpp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DSYMBOL=${symbol} -DHEADER=${header} -DCPP=${cpp}
            -P ${MOTE_EMBED_SCRIPT}
    DEPENDS ${source} ${MOTE_EMBED_SCRIPT}
    COMMENT "Embedding ${file} as ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${cpp} ${header})
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
