/*
 * Loads settings into controls and keeps, for each, a writer that puts the control's value back.
 * Binding shows the value at once, but nothing is written through a writer until store runs them
 * all in the order of binding, so the later of two writers for one key wins. Writers hold raw
 * control pointers, the form's own address and often a reference to the setting, so all of these
 * must outlive the last store.
 */
#include "dialogs/preferences/qvl_settings_form.h"

#include "core/qvl_settings.h"
#include "core/qvl_text_forms.h"
#include "core/qvl_text_validator.h"
#include "core/qvl_utils.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/ctrlsub.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textentry.h>

void qvl_settings_form::check(wxCheckBox* box, const wxString& path, const wxString& key, bool fallback)
{
    box->SetValue(settings_.get_bool(path, key, fallback));
    writers_.push_back([this, box, path, key] { settings_.set_bool(path, key, box->GetValue()); });
}

void qvl_settings_form::spin(wxSpinCtrl* spin, const qvl_int_setting& setting, int offset,
                             const qvl_number_validator::condition& also)
{
    // The range must come first, because a spin control forces a value into its present range:
    // with the range still 0 to 100, a stored 500 would be shown as 100.
    spin->SetRange(setting.least + offset, setting.most + offset);
    spin->SetValue(settings_.get(setting) + offset);
    qvl_number_validator::attach(spin, also);
    writers_.push_back([this, spin, &setting, offset] {
        settings_.set_int(setting.path, setting.key, spin->GetValue() - offset);
    });
}

void qvl_settings_form::slider(wxSlider* slider, const qvl_int_setting& setting)
{
    slider->SetRange(setting.least, setting.most);
    slider->SetValue(settings_.get(setting));
    writers_.push_back([this, slider, &setting] { settings_.set_int(setting.path, setting.key, slider->GetValue()); });
}

void qvl_settings_form::selection(wxItemContainerImmutable* items, const qvl_int_setting& setting)
{
    const int stored = settings_.get(setting);
    // The cast turns a negative number into a very large one, so this single test refuses both -1
    // and an index past the last item. The control then keeps the selection it had.
    if (static_cast<unsigned>(stored) < items->GetCount())
        items->SetSelection(stored);
    writers_.push_back([this, items, &setting] {
        settings_.set_int(setting.path, setting.key, items->GetSelection());
    });
}

void qvl_settings_form::text(wxTextEntry* field, const wxString& path, const wxString& key, const wxString& fallback,
                             const std::function<wxString(const wxString&)>& stored)
{
    // ChangeValue sends no text event, unlike SetValue, so loading sets off no handler.
    field->ChangeValue(settings_.get_string(path, key, fallback));
    writers_.push_back([this, field, path, key, stored] {
        const wxString value = field->GetValue();
        settings_.set_string(path, key, stored ? stored(value) : value);
    });
}

namespace {

// The field's caption, the text typed and what the field takes.
wxString not_taken(wxWindow* field, const wxString& text, const wxString& what)
{
    return wxString::Format(_("%s: \"%s\" is not %s."), qvl_number_validator::caption_of(field), text, what);
}

} // namespace

void qvl_settings_form::real(wxTextEntry* field, const qvl_double_setting& setting)
{
    settings_.get(setting);
    // Loading and storing go through the string binding, so an accepted number keeps the digits as
    // typed instead of being reformatted from a double.
    text(field, setting.path, setting.key, wxString::FromUTF8(format_xml_double(setting.fallback)));
    // wxTextEntry is not a wxWindow; the actual control derives from both, and only a dynamic_cast
    // can cross from one base to the other.
    auto* window = dynamic_cast<wxWindow*>(field);
    qvl_text_validator::attach(window, [window, &setting](const wxString& typed) {
        double value = 0;
        // The range is tested only after the text was read as a number, so the initial 0 is never
        // judged in its place.
        return qvl_read_real(typed, value) && setting.holds(value) ? wxString()
                                                                   : not_taken(window, typed, setting.described());
    });
}

void qvl_settings_form::text(wxTextEntry* field, const qvl_text_setting& setting,
                             const std::function<wxString(const wxString&)>& stored)
{
    field->ChangeValue(settings_.get(setting));
    auto* window = dynamic_cast<wxWindow*>(field);
    qvl_text_validator::attach(window, [window, &setting](const wxString& typed) {
        return setting.holds(typed) ? wxString() : not_taken(window, typed, wxString::FromUTF8(setting.form));
    });
    writers_.push_back([this, field, &setting, stored] {
        const wxString value = field->GetValue();
        settings_.set_string(setting.path, setting.key, stored ? stored(value) : value);
    });
}

void qvl_settings_form::on_store(const std::function<void()>& writer)
{
    writers_.push_back(writer);
}

void qvl_settings_form::store() const
{
    for (const auto& writer : writers_)
        writer();
}
