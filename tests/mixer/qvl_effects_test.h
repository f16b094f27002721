#pragma once
// Tests of effects: the mixer fixture plus effect packs written into the
// temporary resources folder's effects/ and an effects manager scanning it.
#include "tests/mixer/qvl_mixer_test.h"
#include "tests/support/qvl_effect_packs.h"

#include <map>
#include <memory>
#include <string>

class qvl_effectsmanager;

// A source whose one sampler passes the input through.
extern const char* const pass_through_source;

class qvl_effects_test : public qvl_mixer_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // effects/ + file, holding effects/<stem>.qvf with the source and the
    // pictures under textures/.
    void write_pack(const std::string& file, const std::string& source,
                    const std::map<std::string, std::string>& pictures = {});
    std::string pack_path(const std::string& file) const;
    void scan();
    // The manager's user-visible effect names.
    std::vector<wxString> names() const;
    // The number of logged lines containing the text.
    static size_t logged(const std::vector<std::string>& lines, const std::string& text);

    std::unique_ptr<qvl_effectsmanager> effects;
};
