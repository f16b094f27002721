#pragma once
// A setting that the settings file holds as a text of a form (a network
// address, a host), with its default and the form: the store
// replaces a stored text that is not of the form by the default, with one
// line in the log, and the settings dialogs check their fields against the
// same form. Every setting made registers itself, so that the whole table
// can be walked.
#include <wx/string.h>

#include <vector>

class qvl_text_setting {
public:
    // Whether the text, as stored, is of the form.
    using form_check = bool (*)(const wxString& text);

    qvl_text_setting(const char* path, const char* key, const char* fallback, form_check reads, const char* form);
    ~qvl_text_setting();
    qvl_text_setting(const qvl_text_setting&) = delete;
    qvl_text_setting& operator=(const qvl_text_setting&) = delete;

    // Every setting of the kind that lives, in the order they were made.
    static const std::vector<const qvl_text_setting*>& all();

    bool holds(const wxString& text) const { return reads(text); }

    const char* const path;
    const char* const key;
    const char* const fallback;
    const form_check reads;
    // The form in words, as the log and the dialogs name it ("an IPv4
    // address a.b.c.d").
    const char* const form;
};
