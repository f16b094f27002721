#include "core/qvl_step_cause.h"

#include "core/qvl_step_watch.h"

#include <wx/thread.h>

qvl_step_cause::qvl_step_cause(const wxString& what) : counted_(wxThread::IsMain())
{
    if (counted_)
        qvl_step_watch::begin_work(what);
}

qvl_step_cause::~qvl_step_cause()
{
    if (counted_)
        qvl_step_watch::end_work();
}
