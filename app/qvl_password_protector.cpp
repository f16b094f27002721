/*
 * Guards actions with a password whose hash is kept in a one-line file. gate() tests the dialog's
 * still empty field first, so with no password file nothing is shown, and tests again after the
 * modal run. Each test goes from check() through accepts(), which reads the file afresh, so a
 * changed password counts at once. store() serves both set_password() and a match against a plain
 * line, which it rewrites as a hash.
 */
#include "app/qvl_password_protector.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_log.h"
#include "core/qvl_resources.h"
#include "core/qvl_utils.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <crypt.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

// yescrypt, the default cost of the system's password hashing library.
const char* const hash_prefix = "$y$";

// The method and cost field that `store` writes, such as "$y$j9T$". A stored
// hash names its own cost, and a file with any other cost could make every
// check take unbounded memory and time, so only this one is checked.
const std::string& hash_setting()
{
    // Made once, on first use. From a generated salt that starts "$y$j9T$", the search begins at
    // index 3, past the prefix, and finds the next '$' at index 6, so the first 7 characters are
    // kept and the random salt after them is dropped.
    static const std::string setting = [] {
        std::unique_ptr<char, decltype(&free)> salt(crypt_gensalt_ra(hash_prefix, 0, nullptr, 0), &free);
        const std::string text = salt ? salt.get() : hash_prefix;
        return text.substr(0, text.find('$', std::strlen(hash_prefix)) + 1);
    }();
    return setting;
}

enum class stored_kind { none, unreadable, hash, plain };

struct stored_password {
    stored_kind kind = stored_kind::none;
    std::string line;
};

// The first line of the password file; only a missing file means none.
stored_password read_stored()
{
    const std::string name = qvl_password_protector::file_name().utf8_string();
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return {errno == ENOENT ? stored_kind::none : stored_kind::unreadable, ""};
    std::string line;
    std::getline(in, line);
    // An empty file sets the stream's end and fail flags but not bad: it goes on as an empty plain
    // line, which matches() refuses.
    if (in.bad())
        return {stored_kind::unreadable, ""};
    // getline stops at '\n' only, so a file with Windows line ends leaves "abc\r", which must
    // become "abc" to match.
    const size_t end = line.find('\r');
    if (end != std::string::npos)
        line.erase(end);
    const bool hashed = line.compare(0, std::strlen(hash_prefix), hash_prefix) == 0;
    // A hash with another cost field is reported as unreadable, so accepts() refuses before
    // crypt_r spends that cost.
    if (hashed && line.compare(0, hash_setting().size(), hash_setting()) != 0) {
        QVL_ERROR("The password file " + wxString::FromUTF8(name) +
                  " holds a hash of another cost; set the password anew");
        return {stored_kind::unreadable, ""};
    }
    return {hashed ? stored_kind::hash : stored_kind::plain, line};
}

bool hash_matches(const std::string& hash, const std::string& typed)
{
    crypt_data data{};
    // The stored hash serves as the setting: crypt_r takes method, cost and salt from it, so the
    // right text gives back the same string. A result that starts with '*' marks a failure.
    const char* result = crypt_r(typed.c_str(), hash.c_str(), &data);
    return result && result[0] != '*' && hash == result;
}

bool matches(const stored_password& stored, const wxString& typed)
{
    // Refusing empty text makes the first test in gate() fail while a password file exists, which
    // brings up the dialog.
    if (typed.empty() || stored.line.empty())
        return false;
    const std::string text = typed.utf8_string();
    if (stored.kind == stored_kind::hash)
        return hash_matches(stored.line, text);
    // An older plain password: stored hashed from now on.
    if (stored.line != text)
        return false;
    // The result is not needed: the typed text has matched already, and a failed write leaves the
    // plain line for the next time.
    qvl_password_protector::store(typed);
    return true;
}

} // namespace

wxBEGIN_EVENT_TABLE(qvl_password_protector, wxDialog)
    EVT_TEXT_ENTER(wxID_ANY, qvl_password_protector::on_text_enter)
wxEND_EVENT_TABLE()

qvl_password_protector::qvl_password_protector(wxWindow* parent, wxWindowID id, const wxString& title,
                                               const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    auto* box = new wxStaticBox(this, wxID_ANY, _("Please enter a password"));
    auto* label = new wxStaticText(this, wxID_ANY, _("Please enter a password"), wxDefaultPosition,
                                   wxDefaultSize, wxALIGN_RIGHT);
    // Without wxTE_PROCESS_ENTER the field would send no text-enter event and on_text_enter would
    // not run.
    password_field_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    SetTitle(_("Password needed"));

    auto* sizer = new wxStaticBoxSizer(box, wxVERTICAL);
    sizer->Add(label, 0, wxALL, 5);
    sizer->Add(password_field_, 0, wxALL | wxEXPAND, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(sizer);
    sizer->Fit(this);
    Layout();
    // Centring needs the final size, so it comes after Fit. With the main frame at x 100 and 800
    // wide, a dialog 300 wide goes to 100 + (800 - 300) / 2 = 350.
    const wxWindow* main = the_main_frame();
    if (main)
        Move(main->GetPosition() + wxPoint((main->GetSize().x - GetSize().x) / 2,
                                           (main->GetSize().y - GetSize().y) / 2));
    else
        CentreOnScreen();
}

wxString qvl_password_protector::file_name()
{
    return settings_folder() + "password.txt";
}

bool qvl_password_protector::check()
{
    return accepts(password_field_->GetValue());
}

bool qvl_password_protector::accepts(const wxString& typed)
{
    const stored_password stored = read_stored();
    // With no file even empty text is accepted.
    if (stored.kind == stored_kind::none)
        return true;
    if (stored.kind == stored_kind::unreadable)
        return false;
    return matches(stored, typed);
}

bool qvl_password_protector::store(const wxString& password)
{
    const std::string text = password.utf8_string();
    std::unique_ptr<char, decltype(&free)> salt(crypt_gensalt_ra(hash_prefix, 0, nullptr, 0), &free);
    crypt_data data{};
    const char* hash = salt ? crypt_r(text.c_str(), salt.get(), &data) : nullptr;
    // A failed hash returns before the file is touched, so the old password stays in force.
    if (!hash || hash[0] == '*') {
        QVL_ERROR("Could not hash the password");
        return false;
    }
    wxString problem;
    if (replace_file(file_name(), hash, problem, qvl_file_access::owner_only))
        return true;
    QVL_ERROR("Could not write the password file " + file_name() + ": " + problem);
    return false;
}

bool qvl_password_protector::set_password()
{
    wxTextEntryDialog prompt(nullptr, _("Enter password\n( Empty line removes password protection )"),
                             _("Enter password"), wxEmptyString,
                             wxTextEntryDialogStyle | wxCENTRE);
    if (prompt.ShowModal() != wxID_OK)
        return false;
    const wxString answer = prompt.GetValue();
    if (!answer.empty())
        return store(answer);
    // ENOENT is no error here: removing a password that was not set leaves the wanted state.
    if (std::remove(file_name().utf8_string().c_str()) != 0 && errno != ENOENT)
        QVL_ERROR("Could not remove the password file " + file_name() + ": " + std::strerror(errno));
    return false;
}

void qvl_password_protector::set_text(const wxString& text)
{
    password_field_->SetValue(text);
}

bool qvl_password_protector::gate()
{
    qvl_password_protector dialog(nullptr);
    if (dialog.check())
        return true;
    dialog.ShowModal();
    return dialog.check();
}

void qvl_password_protector::on_text_enter(wxCommandEvent&)
{
    // EndModal may be called only while the dialog runs modally; Enter then ends it as the OK
    // button does.
    if (IsModal())
        EndModal(wxID_OK);
}
