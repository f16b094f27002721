#pragma once
// The controls of a settings dialog bound to their settings: each binding
// reads its setting at once (the store writes the default of a missing key)
// and shows it; store() writes every bound value back in binding order. A
// number's control takes the setting's range, and a number field refuses
// what lies beyond it where it is typed; so do the text fields of numbers,
// addresses and times, by the setting's range or form.
#include "core/qvl_number_validator.h"
#include "core/qvl_ranged_setting.h"
#include "core/qvl_text_setting.h"

#include <wx/string.h>

#include <functional>
#include <vector>

class qvl_settings;
class wxCheckBox;
class wxItemContainerImmutable;
class wxSlider;
class wxSpinCtrl;
class wxTextEntry;

class qvl_settings_form {
public:
    explicit qvl_settings_form(qvl_settings& settings) : settings_(settings) {}
    qvl_settings_form(const qvl_settings_form&) = delete;
    qvl_settings_form& operator=(const qvl_settings_form&) = delete;

    void check(wxCheckBox* box, const wxString& path, const wxString& key, bool fallback);
    // The spin shows the stored value plus the offset and stores its value
    // minus the offset; the condition, when given, refuses values of the
    // range too.
    void spin(wxSpinCtrl* spin, const qvl_int_setting& setting, int offset = 0,
              const qvl_number_validator::condition& also = {});
    void slider(wxSlider* slider, const qvl_int_setting& setting);
    // A radio box or choice: the stored value is the selected item's index.
    void selection(wxItemContainerImmutable* items, const qvl_int_setting& setting);
    // A text field or combo box; the text stored is what the conversion makes
    // of it, when given.
    void text(wxTextEntry* field, const wxString& path, const wxString& key, const wxString& fallback,
              const std::function<wxString(const wxString&)>& stored = {});
    // A text field of a real number within the setting's range, stored as
    // it was typed.
    void real(wxTextEntry* field, const qvl_double_setting& setting);
    // A text field or combo box of a text of the setting's form; the text
    // stored is what the conversion makes of it, when given.
    void text(wxTextEntry* field, const qvl_text_setting& setting,
              const std::function<wxString(const wxString&)>& stored = {});
    // A writer of the dialog's own, run in its place among the bindings.
    void on_store(const std::function<void()>& writer);

    void store() const;

private:
    qvl_settings& settings_;
    std::vector<std::function<void()>> writers_;
};
