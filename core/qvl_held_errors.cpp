/*
 * Keeps a chain of scopes per thread through outer_, with innermost as its head. Scopes must
 * therefore end in reverse order, on the thread that began them.
 */
#include "core/qvl_held_errors.h"

#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_shell.h"

namespace {

thread_local qvl_held_errors* innermost = nullptr;

} // namespace

qvl_held_errors::qvl_held_errors() : outer_(innermost)
{
    innermost = this;
}

qvl_held_errors::~qvl_held_errors()
{
    // Unlinked before telling, so these errors go to the outer scope, if there is one, instead of
    // back into texts_.
    innermost = outer_;
    tell(texts_);
}

std::vector<wxString> qvl_held_errors::hand_over()
{
    std::vector<wxString> texts;
    // Leaves texts_ empty, so the destructor does not tell them again.
    texts.swap(texts_);
    return texts;
}

void qvl_held_errors::tell(const std::vector<wxString>& texts)
{
    if (texts.empty())
        return;
    if (operator_can_answer()) {
        for (const wxString& text : texts)
            QVL_ERROR(text);
        return;
    }
    const qvl_log_only_errors only_the_log;
    for (const wxString& text : texts)
        QVL_ERROR(text);
}

bool qvl_held_errors::hold(const wxString& text)
{
    if (!innermost)
        return false;
    innermost->texts_.push_back(text);
    return true;
}
