#include "platform/qvl_spin_text.h"

#include "platform/qvl_toolkit_function.h"

#include <cerrno>
#include <cstdlib>

namespace {

using signal_connect = unsigned long (*)(void* instance, const char* signal, void (*handler)(), void* data,
                                         void (*destroy)(void* data, void* closure), int flags);
using entry_text = const char* (*)(void* entry);
using spin_range = void (*)(void* spin, double* least, double* most);
using spin_value = double (*)(void* spin);
using spin_numeric = void (*)(void* spin, int numeric);

// The toolkit's answers to its "input" and "output" signals.
const int handled = 1;
const int not_handled = 0;

struct spin_text_state {
    entry_text text;
    spin_range range;
    spin_value value;
    // The text was refused while the field held this value.
    bool refused = false;
    double kept_value = 0;
};

// "input": the text into a value. A text that is no number of the range
// leaves the value as it is.
int on_input(void* spin, double* new_value, void* data)
{
    auto* state = static_cast<spin_text_state*>(data);
    double least = 0;
    double most = 0;
    state->range(spin, &least, &most);
    long long number = 0;
    if (spin_whole_number(state->text(spin), number) && number >= least && number <= most) {
        state->refused = false;
        *new_value = static_cast<double>(number);
        return handled;
    }
    state->refused = true;
    state->kept_value = state->value(spin);
    *new_value = state->kept_value;
    return handled;
}

// "output": the value into the text, unless a refused text stands for the
// value it left unchanged.
int on_output(void* spin, void* data)
{
    auto* state = static_cast<spin_text_state*>(data);
    if (state->refused && state->value(spin) == state->kept_value)
        return handled;
    state->refused = false;
    return not_handled;
}

void forget_state(void* data, void*)
{
    delete static_cast<spin_text_state*>(data);
}

} // namespace

bool spin_whole_number(const char* text, long long& number)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    number = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

bool keep_refused_spin_text(void* spin_button)
{
    const auto connect = toolkit_function<signal_connect>("g_signal_connect_data");
    const auto text = toolkit_function<entry_text>("gtk_entry_get_text");
    const auto range = toolkit_function<spin_range>("gtk_spin_button_get_range");
    const auto value = toolkit_function<spin_value>("gtk_spin_button_get_value");
    const auto numeric = toolkit_function<spin_numeric>("gtk_spin_button_set_numeric");
    if (!spin_button || !connect || !text || !range || !value || !numeric)
        return false;
    // A numeric field drops every key that is no digit as it is typed, so
    // that "12x" shows "12" and a letter leaves the field as it was: the
    // text typed stays, to be marked and refused.
    numeric(spin_button, 0);
    auto* state = new spin_text_state{text, range, value};
    connect(spin_button, "input", reinterpret_cast<void (*)()>(on_input), state, forget_state, 0);
    connect(spin_button, "output", reinterpret_cast<void (*)()>(on_output), state, nullptr, 0);
    return true;
}
