/*
 * Turns key presses and releases into device events and converts key pairs to and from text. Both
 * table arrays are merged into a name map and its inverse when the object is built, and the text
 * conversions and the suggestions read only those maps. Events go from on_key_event, which filters
 * and packs the modifiers, to on_key, which consults the map of held keys before it posts. That
 * map pairs each posted press with one release, so every release has to go through on_key.
 */
#include "io/qvl_iokeyboard.h"

#include "mixer/qvl_editor.h"
#include "widgets/qvl_spinctrl.h"

#include <wx/defs.h>
#include <wx/event.h>

#include <iterator>

qvl_iokeyboard* the_keyboard_device = nullptr;

namespace {

// Names of character codes.
const std::pair<const char*, int> character_names[] = {
    {"(back)", WXK_BACK},   {"(tab)", WXK_TAB},     {"(return)", WXK_RETURN},
    {"(esc)", WXK_ESCAPE}, {"(space)", WXK_SPACE}, {"(delete)", WXK_DELETE},
};

// Names of the special keys, one for each code from WXK_START on; the
// sixth key of the number pad has none.
const char* const special_names[] = {
    "(start)",    "(lbutton)",   "(rbutton)",    "(cancel)",       "(mbutton)",    "(clear)",
    "(shift)",    "(alt)",       "(control)",    "(menu)",         "(pause)",      "(capital)",
    "(end)",      "(home)",      "(left)",       "(up)",           "(right)",      "(down)",
    "(select)",   "(print)",     "(execute)",    "(snapshot)",     "(insert)",     "(help)",
    "(num0)",     "(num1)",      "(num2)",       "(num3)",         "(num4)",       "(num5)",
    nullptr,      "(num7)",      "(num8)",       "(num9)",         "(multiply)",   "(add)",
    "(separator)", "(subtract)", "(decimal)",    "(divide)",       "(f1)",         "(f2)",
    "(f3)",       "(f4)",        "(f5)",         "(f6)",           "(f7)",         "(f8)",
    "(f9)",       "(f10)",       "(f11)",        "(f12)",          "(f13)",        "(f14)",
    "(f15)",      "(f16)",       "(f17)",        "(f18)",          "(f19)",        "(f20)",
    "(f21)",      "(f22)",       "(f23)",        "(f24)",          "(num)",        "(scroll)",
    "(pgup)",     "(pgdown)",    "(numspace)",   "(numtab)",       "(numenter)",   "(numf1)",
    "(numf2)",    "(numf3)",     "(numf4)",      "(numhome)",      "(numleft)",    "(numup)",
    "(numright)", "(numdown)",   "(numpgup)",    "(numgdown)",     "(numend)",     "(numbegin)",
    "(numinsert)", "(numdelete)", "(numequal)",  "(nummultiply)",  "(numadd)",     "(numseparator)",
    "(numsubtract)", "(numdecimal)", "(numdivide)",
};
// The position in the table is the key code less WXK_START, so an entry added or dropped in the
// middle would rename every key after it. This check catches a wrong length, not a wrong order.
static_assert(std::size(special_names) == WXK_NUMPAD_DIVIDE - WXK_START + 1);

const wxString shift_prefix = "(shift+)";
const wxString control_prefix = "(ctrl+)";
const wxString no_key_text = "--/--";
constexpr unsigned int last_character = 0x10FFFF;
constexpr unsigned int first_surrogate = 0xD800;
constexpr unsigned int last_surrogate = 0xDFFF;
constexpr unsigned int replacement_character = 0xFFFD;

// When the text holds the prefix, the text after its first ")".
bool take_prefix(wxString& text, const wxString& prefix)
{
    if (!text.Contains(prefix))
        return false;
    // Cutting after the first ")" works because each prefix ends with its only ")". From
    // "(shift+)(ctrl+)a" the first call leaves "(ctrl+)a" and the second leaves "a".
    text = text.AfterFirst(')');
    return true;
}

// The character of a key code; the replacement character for a code that
// names none, as a stored mapping may hold.
unsigned int character_of(int code)
{
    // The conversion to unsigned turns a negative code into a huge one, so the single upper limit
    // covers both ends: -1 becomes 0xFFFFFFFF and yields the replacement character.
    const auto character = static_cast<unsigned int>(code);
    const bool surrogate = character >= first_surrogate && character <= last_surrogate;
    return character > last_character || surrogate ? replacement_character : character;
}

} // namespace

qvl_iokeyboard::qvl_iokeyboard() : qvl_iobase("keyboardmappings")
{
    fill_key_names();
}

void qvl_iokeyboard::fill_key_names()
{
    for (const auto& [name, code] : character_names)
        key_names_[name] = code;
    for (size_t i = 0; i < std::size(special_names); ++i) {
        if (special_names[i])
            key_names_[special_names[i]] = WXK_START + static_cast<int>(i);
    }
    // The inverse map is built from the finished name map. If two names shared a code, emplace
    // would keep the alphabetically first one.
    for (const auto& [name, code] : key_names_)
        code_names_.emplace(code, name);
}

void qvl_iokeyboard::on_key_event(const wxKeyEvent& event, bool down)
{
    const qvl_editor* editor = qvl_editor::instance();
    // Without an editor the key counts as outside kiosk mode and is passed on.
    if ((editor && editor->is_kiosk_mode()) || focused_spinctrl)
        return;
    const int modifiers = (event.ShiftDown() ? modifier_shift : 0) | (event.ControlDown() ? modifier_control : 0);
    on_key(event.GetKeyCode(), modifiers, down);
}

void qvl_iokeyboard::on_key(int key_code, int modifiers, bool down)
{
    if (key_code == WXK_SHIFT || key_code == WXK_CONTROL)
        return;
    if (down) {
        // The insertion fails for a key that is already held, which filters out the auto-repeat
        // and keeps the modifiers of the first press.
        if (held_.emplace(key_code, modifiers).second)
            post_event(modifiers, key_code, {1, qvl_iovalue::mode_set}, source_keyboard);
        return;
    }
    const auto held = held_.find(key_code);
    if (held == held_.end())
        return;
    // The stored modifiers are used, not the current ones. If Shift and "a" go down and Shift is
    // let go first, the release still posts (1, 97), the pair its press posted.
    post_event(held->second, key_code, {0, qvl_iovalue::mode_set}, source_keyboard);
    held_.erase(held);
}

void qvl_iokeyboard::release_held_keys()
{
    // The loop ends because on_key erases the entry it releases. The 0 for the modifiers has no
    // effect, as a release takes them from the held map.
    while (!held_.empty())
        on_key(held_.begin()->first, 0, false);
}

wxString qvl_iokeyboard::key_to_text(int key_a, int key_b) const
{
    if (key_a == qvl_no_key && key_b == qvl_no_key)
        return no_key_text;
    wxString text;
    if (key_a & modifier_shift)
        text += shift_prefix;
    if (key_a & modifier_control)
        text += control_prefix;
    const auto name = code_names_.find(key_b);
    if (name != code_names_.end())
        return text + name->second;
    return text + wxString(wxUniChar(character_of(key_b)));
}

void qvl_iokeyboard::text_to_key(const wxString& text, int& key_a, int& key_b) const
{
    if (text == no_key_text) {
        key_a = key_b = qvl_no_key;
        return;
    }
    wxString rest = text;
    key_a = 0;
    if (take_prefix(rest, shift_prefix))
        key_a |= modifier_shift;
    if (take_prefix(rest, control_prefix))
        key_a |= modifier_control;
    const auto name = key_names_.find(rest);
    // A full name wins over a single character, so "(f1)" gives that key's code, while an unknown
    // "(foo)" falls through to its first character "(", code 40. Empty text gives code 0.
    if (name != key_names_.end())
        key_b = name->second;
    else
        key_b = rest.empty() ? 0 : static_cast<int>(rest[0].GetValue());
}

wxArrayString qvl_iokeyboard::event_suggestions() const
{
    wxArrayString names;
    for (const auto& entry : key_names_)
        names.push_back(entry.first);
    return names;
}
