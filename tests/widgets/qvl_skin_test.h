#pragma once
// The skin in a resources folder of the test.
#include "core/qvl_settings.h"
#include "tests/support/qvl_gl_test.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"

// A resources folder without an atlas.
class skin_without_atlas : public qvl_gl_test {
protected:
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_recorded_log log;
};
