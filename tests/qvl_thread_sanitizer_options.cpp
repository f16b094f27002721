// Thread sanitizer settings built into every test program of the thread
// sanitizer build: the desktop libraries, which are not instrumented, are
// left out of the reports, and an allocation too large to make gives null, as
// the program expects, instead of ending the process.
#include <wx/translation.h>

extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1:suppressions=" QVL_TSAN_SUPPRESSIONS;
}

namespace {

// The windowing library makes the lock of its per-thread records when a
// thread first asks for its record, which every thread it starts does at once.
// The other threads find the lock made through a guarded static of the
// library's own uninstrumented code, which the sanitizer does not see, so it
// reports their first use of the lock as a race with its making. Asking for
// the main thread's record (here through the translations' record of strings
// without a translation) before any other thread starts makes the lock before
// them all.
bool make_thread_records_lock()
{
    wxTranslations::GetUntranslatedString(wxString());
    return true;
}

const bool thread_records_lock_made = make_thread_records_lock();

} // namespace
