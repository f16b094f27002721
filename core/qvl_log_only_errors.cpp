/*
 * Keeps one flag per thread; each scope saves the earlier value and puts it back, so scopes must
 * end innermost first.
 */
#include "core/qvl_log_only_errors.h"

#include <utility>

namespace {

thread_local bool log_only = false;

} // namespace

qvl_log_only_errors::qvl_log_only_errors() : outer_(std::exchange(log_only, true)) {}

qvl_log_only_errors::~qvl_log_only_errors()
{
    log_only = outer_;
}

bool qvl_log_only_errors::active()
{
    return log_only;
}
