// The terminal models, one line each: the word a terminal's version text begins with and what a
// terminal of the model has and takes. The host's windows, tarvex, the operations and the
// simulator read this table; a new model is a new line here (docs/architecture.md).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace core {

enum class Model : std::uint8_t { KV410, KV450, KV480, HN700, HN800 };

struct ModelTraits {
    Model model;
    const char* word;     // the first word of its version text: "KV450"
    const char* version;  // the version text a terminal of the model sends (the simulator's own)
    bool hasDrive;        // it keeps files: copies, the directory and programs are for it
    bool longPacket;      // it takes the 10-byte terminal parameter packet, not the 9-byte one
    bool portable;        // a portable terminal: it takes a new application as MAIN.___, then MAIN.EXE
};

std::span<const ModelTraits> Models();
const ModelTraits& TraitsOf(Model model);
// The model whose word this is, without regard to case; nullptr for a word no model has.
const ModelTraits* ModelNamed(std::string_view word);
// The model of the terminal that sent this version text (its first word); nullptr when unknown.
const ModelTraits* ModelOfVersion(std::string_view version);

// Whether the terminal that sent this version text refuses file copies and programs: a model
// without a drive. A terminal of a model not in the table is taken to have one.
bool RefusesFiles(std::string_view version);

}  // namespace core
