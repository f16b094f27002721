/*
 * Builds the probe without reading its label, so text_ stays empty.
 */
#include "core/qvl_scopeprobe.h"

qvl_scopeprobe::qvl_scopeprobe(const wxString&) {}
