/*
 * Brackets work on the main thread with one begin and one end in the step watch; counted_
 * remembers whether the constructor began any.
 */
#include "core/qvl_step_cause.h"

#include "core/qvl_step_watch.h"

#include <wx/thread.h>

#include <utility>

qvl_step_cause::qvl_step_cause(namer what, count how) : counted_(wxThread::IsMain())
{
    if (counted_)
        qvl_step_watch::begin_work(std::move(what), how == count::few);
}

qvl_step_cause::qvl_step_cause(const char* what, count how)
    : qvl_step_cause(namer([what] { return wxString(what); }), how)
{
}

qvl_step_cause::~qvl_step_cause()
{
    if (counted_)
        qvl_step_watch::end_work();
}
