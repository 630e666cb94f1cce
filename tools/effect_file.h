#pragma once
// An effect file read as the editor reads it, for the subcommands that compare or merge files.

#include <expected>
#include <string>

#include "src/effect/layered_effect.h"

namespace mote_tool {

struct EffectFile {
    std::string bytes;
    brinmote::LayeredEffect effect;
};

// The file's bytes and the effect they read as (bytes that are not UTF-8 read as the default
// effect), or why the file could not be read (the tools' reasons: see `read_file_text`).
std::expected<EffectFile, std::string> read_effect_file(const std::string& path);

}  // namespace mote_tool
