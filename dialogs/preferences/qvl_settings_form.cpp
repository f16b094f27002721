#include "dialogs/preferences/qvl_settings_form.h"

#include "core/qvl_settings.h"

#include <wx/checkbox.h>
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
    if (static_cast<unsigned>(stored) < items->GetCount())
        items->SetSelection(stored);
    writers_.push_back([this, items, &setting] {
        settings_.set_int(setting.path, setting.key, items->GetSelection());
    });
}

void qvl_settings_form::text(wxTextEntry* field, const wxString& path, const wxString& key, const wxString& fallback,
                             const std::function<wxString(const wxString&)>& stored)
{
    field->ChangeValue(settings_.get_string(path, key, fallback));
    writers_.push_back([this, field, path, key, stored] {
        const wxString value = field->GetValue();
        settings_.set_string(path, key, stored ? stored(value) : value);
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
