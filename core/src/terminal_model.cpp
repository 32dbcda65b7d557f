/*
 * Keeps the traits of the known terminal models in one fixed table and finds them by model value,
 * by name or by version text. Returned pointers and references point into that table, so they stay
 * valid.
 */
#include "core/terminal_model.h"

#include "core/list_lines.h"
#include "core/text_case.h"

namespace core {

namespace {

// In the order of the Model values.
constexpr ModelTraits kModels[] = {
    {Model::KV410, "KV410", "KV410 V1.20", false, false, false},
    {Model::KV450, "KV450", "KV450 V2.10", true, false, false},
    {Model::KV480, "KV480", "KV480 V1.05", true, false, false},
    {Model::HN700, "HN700", "HN700 V3.02", true, false, true},
    {Model::HN800, "HN800", "HN800 V1.00", true, true, true},
};

}  // namespace

std::span<const ModelTraits> Models() { return kModels; }

// The value is used directly as an index, so a new model must take the same place in the table as
// in Model.
const ModelTraits& TraitsOf(Model model) { return kModels[static_cast<std::size_t>(model)]; }

const ModelTraits* ModelNamed(std::string_view word) {
    for (const ModelTraits& m : kModels)
        if (SameNoCase(word, m.word)) return &m;
    return nullptr;
}

const ModelTraits* ModelOfVersion(std::string_view version) { return ModelNamed(ModelWord(version)); }

bool RefusesFiles(std::string_view version) {
    const ModelTraits* m = ModelOfVersion(version);
    // An unknown model gives a null pointer and counts as not refusing.
    return m && !m->hasDrive;
}

}  // namespace core
