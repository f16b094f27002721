/*
 * Keeps the list of living settings: the constructor adds the object's own address, the destructor
 * takes it out, and all() returns the list itself, not a copy.
 */
#include "core/qvl_text_setting.h"

#include <algorithm>

namespace {

std::vector<const qvl_text_setting*>& registry()
{
    // Built on first use, so static settings can register whatever their initialisation order.
    static std::vector<const qvl_text_setting*> settings;
    return settings;
}

} // namespace

qvl_text_setting::qvl_text_setting(const char* path_, const char* key_, const char* fallback_, form_check reads_,
                                   const char* form_)
    : path(path_), key(key_), fallback(fallback_), reads(reads_), form(form_)
{
    registry().push_back(this);
}

qvl_text_setting::~qvl_text_setting()
{
    auto& settings = registry();
    settings.erase(std::remove(settings.begin(), settings.end(), this), settings.end());
}

const std::vector<const qvl_text_setting*>& qvl_text_setting::all()
{
    return registry();
}
