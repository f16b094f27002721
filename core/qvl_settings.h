#pragma once
// The settings store: config.xml in the user's settings folder, held in memory
// as one XML document with typed getters and setters addressed by a slash
// path of elements and an attribute name. Every getter names its default and
// writes it back when the setting is missing. Numbers are read only through
// their entries of the table of ranges (core/qvl_setting_ranges.h): a stored
// number beyond its range, or a value that is no number, is replaced by the
// default with one line in the log that names the setting and the file;
// so are texts that stand for numbers or addresses (core/qvl_text_setting.h)
// and are not of their form.
// A path element or key that is no XML name is stored under the name
// xml_name_of gives it (core/qvl_xml_name.h); a file of an earlier version
// that holds it under its own name is read so too. A file that cannot be
// read is kept aside (config.xml.bad, .bad.1, ...; the newest three copies
// are kept).
#include "core/qvl_ranged_setting.h"
#include "core/qvl_singleton.h"
#include "core/qvl_text_setting.h"

#include <tinyxml.h>
#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <functional>
#include <map>
#include <string>

class qvl_settings : public TiXmlDocument, public qvl_singleton<qvl_settings> {
public:
    // Acquires a use; reports a config.xml that had to be put aside.
    static qvl_settings* acquire();

    // Whether the setting is stored (a getter has not yet written its default).
    bool has(const wxString& path, const wxString& key);

    // The setting's value; a setting whose path or key holds "*" is read
    // for the name given.
    int get(const qvl_int_setting& setting, const wxString& name = wxString());
    double get(const qvl_double_setting& setting, const wxString& name = wxString());
    // An empty text counts as missing.
    wxString get(const qvl_text_setting& setting);
    // Any whole number counts, above 0 as true.
    bool get_bool(const wxString& path, const wxString& key, bool default_value);
    wxString get_string(const wxString& path, const wxString& key, const wxString& default_value);
    wxArrayString get_string_array(const wxString& path, const wxString& key);

    void set_int(const wxString& path, const wxString& key, int value);
    void set_bool(const wxString& path, const wxString& key, bool value);
    void set_double(const wxString& path, const wxString& key, double value);
    void set_string(const wxString& path, const wxString& key, const wxString& value);
    void set_string_array(const wxString& path, const wxString& key, const wxArrayString& values);

    void remove(const wxString& path);
    // The element of the key below the path, made (or moved) the last of
    // its elements; the first ones past the most are removed.
    void keep_newest(const wxString& path, const wxString& key, size_t most);
    TiXmlElement copy_element(const wxString& path);
    void set_children(const wxString& path, const TiXmlElement& source);
    void set_child(const wxString& path, const TiXmlElement& child);

    // Writes the document to config.xml (through a temporary file, read back
    // before it replaces the file); a failure is reported and leaves the
    // previous file as it was.
    bool save();
    // Writes config.xml while the store lives (a stop that ends the process
    // before every use has ended), waiting for the store's locks at most the
    // time given; whether it was written. Nothing is reported.
    static bool write_if_held(unsigned long wait_ms);

    // A device, file or stream name as a setting name: [^A-Za-z0-9] becomes
    // "_", then lower case.
    static wxString make_key(const wxString& name);

    // The full name of config.xml.
    const wxString& file_name() const { return file_name_; }

private:
    friend class qvl_singleton<qvl_settings>;
    qvl_settings();
    ~qvl_settings();

    void load();
    struct whole_range {
        int fallback;
        int least;
        int most;
    };
    int read_whole(const wxString& path, const wxString& key, const whole_range& range, wxString& replaced);
    double read_real(const wxString& path, const wxString& key, const qvl_double_setting& range,
                     wxString& replaced);
    // The stored text when take() accepts it; else the default written in
    // its place, with the line that says so in replaced when a text was
    // there (what: what the setting takes, "a number from 1 to 8192").
    void take_or_replace(const wxString& path, const wxString& key, const std::function<bool(const char*)>& take,
                         const std::string& fallback, const wxString& what, wxString& replaced);
    // The log line of a stored text that is not what the setting takes.
    wxString replacement_line(const wxString& path, const wxString& key, const char* stored,
                              const wxString& what, const wxString& fallback) const;
    void put_declaration_first();
    TiXmlElement* path_element(const wxString& path);
    static TiXmlElement* child_element(const char* name, TiXmlElement* parent);
    bool write_file(wxString& problem);
    void report_load_problem();

    wxString file_name_;
    TiXmlElement* configuration_ = nullptr;
    std::map<std::wstring, int, std::less<>> int_cache_;
    std::wstring cache_key_;
    wxString load_problem_;
    wxMutex mutex_{wxMUTEX_RECURSIVE};
};
