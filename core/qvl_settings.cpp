/*
 * Keeps the settings as an XML tree in memory, the object itself being the document. The
 * constructor reads config.xml and repairs what it finds; save, write_if_held and the destructor
 * write it back. A path is a chain of elements below configuration_, made on the way when missing;
 * a key is an attribute of the last one, or a child element for a list of strings. The typed reads
 * write the default into the tree when a value is missing or refused. mutex_ guards the tree, the
 * int cache and the pending load problem, and messages go to the log after it is released.
 */
#include "core/qvl_settings.h"

#include "core/qvl_log.h"
#include "core/qvl_resources.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_utils.h"
#include "core/qvl_xml_name.h"
#include "core/qvl_xml_text.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <type_traits>

// append_filled passes wx_str() straight to a std::wstring, which needs wchar_t strings.
static_assert(std::is_same<wxStringCharType, wchar_t>::value,
              "the int cache keys are the strings' own wide characters");

namespace {

// The constructor looks for the root by this name and drops other top-level elements, so a file
// under a different root name is read as if it held no settings.
const char* const settings_root = "QuorvelleConfiguration20";
const char* const configuration_name = "Configuration0";

std::string utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Unreadable settings files kept at most: the newest ones.
const int kept_unreadable_copies = 3;

// The kept copies of unreadable settings files beside the file, by their
// number: config.xml.bad is 0, config.xml.bad.N is N.
std::map<unsigned long, wxString> unreadable_copies(const wxString& file_name)
{
    // The map sorts by number, so the first entry is the oldest copy and the last the newest. The
    // two functions below rely on that order.
    std::map<unsigned long, wxString> copies;
    const wxFileName file(file_name);
    const wxString first = file.GetFullName() + ".bad";
    wxArrayString names;
    // Without wxDIR_DIRS the search stays in the file's own folder.
    wxDir::GetAllFiles(file.GetPath(), &names, first + "*", wxDIR_FILES | wxDIR_HIDDEN);
    for (const wxString& path : names) {
        const wxString name = wxFileName(path).GetFullName();
        wxString number;
        unsigned long n = 0;
        // The wildcard also finds names such as config.xml.badly, which are passed over here so
        // that they are not removed as old copies. Number 0 belongs to the plain .bad, so a .bad.0
        // is not taken either.
        if (name == first)
            copies[0] = path;
        else if (name.StartsWith(first + ".", &number) && number.ToCULong(&n) && n > 0)
            copies[n] = path;
    }
    return copies;
}

// The name of the next copy of an unreadable settings file: config.xml.bad,
// then config.xml.bad.1, config.xml.bad.2, ..., one above the newest kept.
wxString next_unreadable_copy(const std::map<unsigned long, wxString>& copies, const wxString& file_name)
{
    if (copies.empty())
        return file_name + ".bad";
    // One above the highest number, not the first gap: with 2, 3 and 4 kept the next is 5, so the
    // order of the numbers stays the order of age.
    return wxString::Format("%s.bad.%lu", file_name, copies.rbegin()->first + 1);
}

// Removes the older copies past the newest kept_unreadable_copies.
void remove_older_copies(const wxString& file_name)
{
    const std::map<unsigned long, wxString> copies = unreadable_copies(file_name);
    // Signed, so that two copies give -1 and the loop does not run. Copies 0, 1, 2 and 3 give 1,
    // and the plain .bad is removed.
    int past = static_cast<int>(copies.size()) - kept_unreadable_copies;
    for (auto copy = copies.begin(); past > 0; ++copy, --past)
        wxRemoveFile(copy->second);
}

// Gives every element and attribute below the element a name that XML
// allows (settings files of earlier versions, and elements handed in whole).
void put_names_right(TiXmlElement& element)
{
    const wxString name = qvl_text_of_bytes(element.Value());
    if (!is_xml_name(name))
        element.SetValue(utf8(xml_name_of(name)));
    for (TiXmlAttribute* attribute = element.FirstAttribute(); attribute;) {
        // Fetched first, because RemoveAttribute below deletes the attribute.
        TiXmlAttribute* next = attribute->Next();
        const wxString key = qvl_text_of_bytes(attribute->Name());
        if (!is_xml_name(key)) {
            const std::string stored = utf8(xml_name_of(key));
            // A value stored under the right name already is the newer one.
            if (!element.Attribute(stored.c_str()))
                element.SetAttribute(stored, attribute->ValueStr());
            element.RemoveAttribute(attribute->Name());
        }
        attribute = next;
    }
    for (TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        put_names_right(*child);
}

// Whether the node stays in the settings document: a damaged or foreign
// file may leave what the store never reads and XML does not allow (nodes
// TinyXML could not tell, such as an element whose name is no name; a
// declaration past the first; elements and text beside the settings root).
bool stays(const TiXmlNode& parent, const TiXmlNode& child, const TiXmlElement& root)
{
    if (child.ToUnknown())
        return false;
    // A declaration stays only as the very first node of the document, which is why the
    // constructor puts one there before it drops anything.
    if (child.ToDeclaration())
        return parent.ToDocument() && parent.FirstChild() == &child;
    // Below the top level everything else stays. Beside the declaration, the top level keeps
    // comments and the settings root itself; another element of the same name goes, as the
    // comparison is by address.
    return !parent.ToDocument() || child.ToComment() || &child == &root;
}

// Removes below the node what does not stay, so that every file written
// reads as XML.
void drop_what_is_not_read(TiXmlNode& node, const TiXmlElement& root)
{
    for (TiXmlNode* child = node.FirstChild(); child;) {
        // Fetched first, because RemoveChild deletes the child.
        TiXmlNode* next = child->NextSibling();
        if (stays(node, *child, root))
            drop_what_is_not_read(*child, root);
        else
            node.RemoveChild(child);
        child = next;
    }
}

// The name under which the key is stored.
std::string stored_name(const wxString& key)
{
    return utf8(xml_name_of(key));
}

// Appends the pattern of a setting's path or key, its "*" filled with the
// name, as the cache keys are written (a read from the cache makes nothing).
void append_filled(std::wstring& text, const char* pattern, const wxString& name)
{
    for (const char* c = pattern; *c; ++c) {
        if (*c == qvl_setting_name_mark)
            text.append(name.wx_str(), name.length());
        else
            text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    }
}

} // namespace

qvl_settings* qvl_settings::acquire()
{
    qvl_settings* settings = qvl_singleton<qvl_settings>::acquire();
    // Reported here and not in the constructor, because the error reporter lives on the settings
    // and needs the finished object.
    settings->report_load_problem();
    return settings;
}

qvl_settings::qvl_settings()
{
    file_name_ = settings_folder() + "config.xml";
    load();
    put_declaration_first();
    TiXmlElement* root = RootElement();
    // Searched by name, since a damaged file may have other elements before the settings root.
    while (root && root->ValueStr() != settings_root)
        root = root->NextSiblingElement();
    if (!root)
        root = LinkEndChild(new TiXmlElement(settings_root))->ToElement();
    // The order matters: the root has to be known before anything is dropped, and the names are
    // put right before the configuration is looked up by its name.
    drop_what_is_not_read(*this, *root);
    put_names_right(*root);
    configuration_ = child_element(configuration_name, root);
}

qvl_settings::~qvl_settings()
{
    // The error reporter lives on the settings, so a failure here goes to
    // the log directly.
    wxString problem;
    if (!write_file(problem))
        wxLogError("Could not save the settings file %s: %s", file_name_, problem);
}

void qvl_settings::load()
{
    // No file, as at a first start, is no problem: the tree stays empty and fills with defaults as
    // they are read.
    if (!wxFileName::FileExists(file_name_))
        return;
    wxString reason;
    if (load_xml_file(file_name_, *this, reason))
        return;
    // Throws away what was parsed before the error, so that the defaults do not mix with half a
    // file.
    Clear();
    ClearError();
    const wxString kept = next_unreadable_copy(unreadable_copies(file_name_), file_name_);
    // The false keeps the rename from overwriting an existing file.
    if (!wxRenameFile(file_name_, kept, false)) {
        load_problem_ = wxString::Format(
            "The settings file %s could not be read (%s) nor be kept aside; "
            "the default settings are used.",
            file_name_, reason);
        return;
    }
    // After the rename, so that the new copy counts among those kept.
    remove_older_copies(file_name_);
    load_problem_ = wxString::Format(
        "The settings file %s could not be read (%s). It was kept as %s "
        "and the default settings are used.",
        file_name_, reason, kept);
}

void qvl_settings::report_load_problem()
{
    wxString problem;
    {
        wxMutexLocker lock(mutex_);
        // The swap empties the member under the lock, so the problem is reported once, however
        // many callers acquire the settings.
        problem.swap(load_problem_);
    }
    if (!problem.empty())
        QVL_ERROR(problem);
}

void qvl_settings::put_declaration_first()
{
    // An existing declaration is replaced whatever it says, because the texts are stored as UTF-8
    // and the file has to declare that. TinyXML inserts a copy, so the local object may go at the
    // end of the scope.
    TiXmlDeclaration declaration("1.0", "UTF-8", "no");
    TiXmlNode* first = FirstChild();
    if (!first)
        InsertEndChild(declaration);
    else if (first->ToDeclaration())
        ReplaceChild(first, declaration);
    else
        InsertBeforeChild(first, declaration);
}

TiXmlElement* qvl_settings::child_element(const char* name, TiXmlElement* parent)
{
    TiXmlElement* child = parent->FirstChildElement(name);
    // LinkEndChild takes ownership of the new element; the pointer returned belongs to the tree
    // and holds until the element is removed.
    if (!child)
        child = parent->LinkEndChild(new TiXmlElement(name))->ToElement();
    return child;
}

TiXmlElement* qvl_settings::path_element(const wxString& path)
{
    // The caller holds mutex_. Empty parts are skipped, so "/windows/main/" and "windows/main"
    // reach the same element, and "" or "/" gives configuration_ itself. Missing elements are made
    // on the way, even when the caller only reads.
    TiXmlElement* element = configuration_;
    wxStringTokenizer tokens(path, "/", wxTOKEN_STRTOK);
    while (element && tokens.HasMoreTokens())
        element = child_element(stored_name(tokens.GetNextToken()).c_str(), element);
    return element;
}

int qvl_settings::get(const qvl_int_setting& setting, const wxString& name)
{
    wxString replaced;
    int result = setting.fallback;
    {
        wxMutexLocker lock(mutex_);
        // The key is a member so that its memory is reused from call to call. The path and key
        // strings are built further down, when the value is not in the cache.
        cache_key_.clear();
        append_filled(cache_key_, setting.path, name);
        append_filled(cache_key_, setting.key, name);
        const auto cached = int_cache_.find(cache_key_);
        if (cached != int_cache_.end())
            return cached->second;
        result = read_whole(setting.path_for(name), setting.key_for(name),
                            {setting.fallback, setting.least, setting.most}, replaced);
        // What is cached is the checked value, which is the default when the stored one was
        // refused.
        int_cache_.emplace(cache_key_, result);
    }
    // Logged after the lock is released, as in the other reads.
    if (!replaced.empty())
        QVL_INFO(replaced);
    return result;
}

double qvl_settings::get(const qvl_double_setting& setting, const wxString& name)
{
    wxString replaced;
    double result = setting.fallback;
    {
        wxMutexLocker lock(mutex_);
        result = read_real(setting.path_for(name), setting.key_for(name), setting, replaced);
    }
    if (!replaced.empty())
        QVL_INFO(replaced);
    return result;
}

bool qvl_settings::has(const wxString& path, const wxString& key)
{
    wxMutexLocker lock(mutex_);
    // The lookup may add the path's elements to the tree, but it does not add the attribute.
    const TiXmlElement* element = path_element(path);
    return element && element->Attribute(stored_name(key).c_str());
}

bool qvl_settings::get_bool(const wxString& path, const wxString& key, bool default_value)
{
    wxString replaced;
    int result = 0;
    {
        wxMutexLocker lock(mutex_);
        // The whole int range is accepted, so just a text without a number, or one beyond int, is
        // replaced. Above 0 counts as true: a stored 2 is true, -1 is false.
        result = read_whole(path, key, {default_value ? 1 : 0, INT_MIN, INT_MAX}, replaced);
    }
    if (!replaced.empty())
        QVL_INFO(replaced);
    return result > 0;
}

// Reads a whole number as TinyXML does (blanks, a sign, the digits, anything
// after them ignored), in 64 bits so that a number beyond int is seen.
int qvl_settings::read_whole(const wxString& path, const wxString& key, const whole_range& range,
                             wxString& replaced)
{
    int value = range.fallback;
    const auto take = [&](const char* stored) {
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an older error would
        // make a good number look bad.
        errno = 0;
        const long long number = std::strtoll(stored, &end, 10);
        // "42px" gives 42. "abc" leaves end at the start and is refused, 99999999999 fits 64 bits
        // but fails the range, and a still longer number sets errno.
        if (end == stored || errno != 0 || number < range.least || number > range.most)
            return false;
        value = static_cast<int>(number);
        return true;
    };
    take_or_replace(path, key, take, std::to_string(range.fallback),
                    wxString::Format(_("a number from %d to %d"), range.least, range.most), replaced);
    return value;
}

double qvl_settings::read_real(const wxString& path, const wxString& key, const qvl_double_setting& range,
                               wxString& replaced)
{
    // The default as the file holds it (six significant digits).
    const std::string written = format_xml_double(range.fallback);
    double value = range.fallback;
    // The default goes through its own text, so that the first run, which writes it, and later
    // runs, which read it, get the same number. A default of 1/3 would be 0.333333 both times.
    parse_xml_double(written.c_str(), value);
    const auto take = [&](const char* stored) {
        double number = 0;
        if (!parse_xml_double(stored, number) || !range.holds(number))
            return false;
        value = number;
        return true;
    };
    take_or_replace(path, key, take, written, range.described(), replaced);
    return value;
}

void qvl_settings::take_or_replace(const wxString& path, const wxString& key,
                                   const std::function<bool(const char*)>& take, const std::string& fallback,
                                   const wxString& what, wxString& replaced)
{
    // The caller holds mutex_ and has set its result to the default beforehand; take changes that
    // result just when it accepts the stored text. A missing attribute is written without a
    // message.
    TiXmlElement* element = path_element(path);
    if (!element)
        return;
    const std::string name = stored_name(key);
    const char* stored = element->Attribute(name.c_str());
    if (stored && take(stored))
        return;
    // Built before SetAttribute, which overwrites the text that stored points to.
    if (stored)
        replaced = replacement_line(path, key, stored, what, wxString::FromUTF8(fallback));
    element->SetAttribute(name, fallback);
}

wxString qvl_settings::replacement_line(const wxString& path, const wxString& key, const char* stored,
                                        const wxString& what, const wxString& fallback) const
{
    // For example: posX under /windows/main/ holds "abc", not a number from -32768 to 32767; its
    // default 100 is used.
    return wxString::Format(_("Settings: %s under %s in %s holds \"%s\", not %s; its default %s is used."), key,
                            path, file_name_, qvl_text_of_bytes(stored), what, fallback);
}

wxString qvl_settings::get(const qvl_text_setting& setting)
{
    wxString replaced;
    wxString result = wxString::FromUTF8(setting.fallback);
    {
        wxMutexLocker lock(mutex_);
        const auto take = [&](const char* stored) {
            const wxString text = qvl_text_of_bytes(stored);
            if (text.empty() || !setting.holds(text))
                return false;
            result = text;
            return true;
        };
        // Looked up before take_or_replace, which writes the default and so hides whether the text
        // was empty.
        const TiXmlElement* element = path_element(setting.path);
        const char* stored = element ? element->Attribute(stored_name(setting.key).c_str()) : nullptr;
        // An empty text is a missing one: its default, without a word.
        const bool missing = !stored || !*stored;
        take_or_replace(setting.path, setting.key, take, setting.fallback, wxString::FromUTF8(setting.form),
                        replaced);
        if (missing)
            replaced.clear();
    }
    if (!replaced.empty())
        QVL_INFO(replaced);
    return result;
}

wxString qvl_settings::get_string(const wxString& path, const wxString& key,
                                  const wxString& default_value)
{
    wxMutexLocker lock(mutex_);
    TiXmlElement* element = path_element(path);
    if (!element)
        return wxString();
    const std::string name = stored_name(key);
    const char* value = element->Attribute(name.c_str());
    // An empty text counts as missing, so after set_string with an empty value the next read
    // brings back the default.
    if (!value || !*value) {
        element->SetAttribute(name, utf8(default_value));
        value = element->Attribute(name.c_str());
    }
    return qvl_text_of_bytes(value);
}

wxArrayString qvl_settings::get_string_array(const wxString& path, const wxString& key)
{
    wxMutexLocker lock(mutex_);
    wxArrayString strings;
    TiXmlElement* element = path_element(path);
    // A list is a child element named after the key. When it is missing the result is empty, and
    // the element is not made.
    TiXmlElement* array = element ? element->FirstChildElement(stored_name(key).c_str()) : nullptr;
    if (!array)
        return strings;
    int count = 0;
    array->QueryIntAttribute("string_array_count", &count);
    // The count comes from the file: no more items than the element holds
    // attributes besides the count.
    int attributes = 0;
    for (const TiXmlAttribute* a = array->FirstAttribute(); a; a = a->Next())
        ++attributes;
    // A count of 1000 on an element with two items is cut to 3 - 1 = 2. Without any attributes
    // this gives -1, and the loop does not run.
    count = std::min(count, attributes - 1);
    for (int i = 0; i < count; ++i)
        strings.Add(qvl_text_of_bytes(array->Attribute(("item_" + std::to_string(i)).c_str())));
    return strings;
}

void qvl_settings::set_int(const wxString& path, const wxString& key, int value)
{
    wxMutexLocker lock(mutex_);
    // The whole cache goes, not one entry, because one attribute may be cached under several
    // spellings of its path.
    int_cache_.clear();
    if (TiXmlElement* element = path_element(path))
        element->SetAttribute(stored_name(key).c_str(), value);
}

void qvl_settings::set_bool(const wxString& path, const wxString& key, bool value)
{
    // Stored as 1 or 0, which get_bool reads back as above 0 or not.
    set_int(path, key, value ? 1 : 0);
}

void qvl_settings::set_double(const wxString& path, const wxString& key, double value)
{
    wxMutexLocker lock(mutex_);
    // Written in the form that read_real expects, with six significant digits: 0.1234567 is kept
    // as 0.123457.
    if (TiXmlElement* element = path_element(path))
        element->SetAttribute(stored_name(key), format_xml_double(value));
}

void qvl_settings::set_string(const wxString& path, const wxString& key, const wxString& value)
{
    wxMutexLocker lock(mutex_);
    if (TiXmlElement* element = path_element(path))
        element->SetAttribute(stored_name(key), utf8(value));
}

void qvl_settings::set_string_array(const wxString& path, const wxString& key,
                                    const wxArrayString& values)
{
    wxMutexLocker lock(mutex_);
    TiXmlElement* element = path_element(path);
    if (!element)
        return;
    const std::string name = stored_name(key);
    // The old list goes as a whole, so a shorter one leaves no items of the longer one behind.
    if (TiXmlElement* old = element->FirstChildElement(name.c_str()))
        element->RemoveChild(old);
    auto* array = new TiXmlElement(name.c_str());
    // Two strings become string_array_count="2", item_0 and item_1, the names that
    // get_string_array looks for.
    array->SetAttribute("string_array_count", static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        array->SetAttribute("item_" + std::to_string(i), utf8(values[i]));
    element->LinkEndChild(array);
}

void qvl_settings::remove(const wxString& path)
{
    wxMutexLocker lock(mutex_);
    TiXmlElement* element = path_element(path);
    // configuration_ itself stays, because later calls start from that pointer; a path of "" or
    // "/" therefore removes nothing.
    if (element && element != configuration_)
        element->Parent()->RemoveChild(element);
}

void qvl_settings::keep_newest(const wxString& path, const wxString& key, size_t most)
{
    wxMutexLocker lock(mutex_);
    TiXmlElement* parent = path_element(path);
    if (!parent)
        return;
    const std::string name = stored_name(key);
    // The order of the children is their age, the last being the newest. An element already held
    // moves to the end with its contents; it is copied first because RemoveChild deletes it.
    if (TiXmlElement* held = parent->FirstChildElement(name.c_str()); held && held != parent->LastChild()) {
        const TiXmlElement kept(*held);
        parent->RemoveChild(held);
        parent->InsertEndChild(kept);
    }
    child_element(name.c_str(), parent);
    size_t count = 0;
    for (const TiXmlElement* child = parent->FirstChildElement(); child; child = child->NextSiblingElement())
        ++count;
    // Removes from the front. With a, b and c held and a most of 3, the key d makes four and a
    // goes; the key a just gives the order b, c, a. A most of 0 removes the new element too.
    for (TiXmlElement* oldest = parent->FirstChildElement(); oldest && count > most; --count) {
        TiXmlElement* next = oldest->NextSiblingElement();
        parent->RemoveChild(oldest);
        oldest = next;
    }
}

TiXmlElement qvl_settings::copy_element(const wxString& path)
{
    wxMutexLocker lock(mutex_);
    TiXmlElement* element = path_element(path);
    // A deep copy, so the caller can read it without the lock, and changes to it do not reach the
    // settings.
    return element ? *element : TiXmlElement("");
}

void qvl_settings::set_children(const wxString& path, const TiXmlElement& source)
{
    wxMutexLocker lock(mutex_);
    TiXmlElement* element = path_element(path);
    if (!element)
        return;
    // Clear removes the children but leaves the element's own attributes. The source must not be
    // part of this subtree, or it would be deleted here; a result of copy_element is separate.
    element->Clear();
    for (const TiXmlElement* child = source.FirstChildElement(); child;
         child = child->NextSiblingElement())
        element->InsertEndChild(*child);
}

void qvl_settings::set_child(const wxString& path, const TiXmlElement& child)
{
    wxMutexLocker lock(mutex_);
    TiXmlElement* element = path_element(path);
    if (!element)
        return;
    element->Clear();
    // The child goes in as a copy with its own name, attributes and children, and becomes the one
    // child of the path.
    element->InsertEndChild(child);
}

bool qvl_settings::save()
{
    wxString problem;
    bool written;
    {
        wxMutexLocker lock(mutex_);
        written = write_file(problem);
    }
    // Reported after the lock is released, because the error reporter itself lives on the
    // settings.
    if (!written)
        QVL_ERROR(wxString::Format("Could not save the settings file %s: %s", file_name_, problem));
    return written;
}

// The file replaces the last good one only once its text reads back as
// the next start will read it.
bool qvl_settings::write_file(wxString& problem)
{
    // save and write_if_held come here with the mutex held already, so it has to be one that the
    // same thread can lock twice.
    wxMutexLocker lock(mutex_);
    // Done again at each write, because set_child and set_children take in elements whose names
    // have not been checked.
    if (TiXmlElement* root = RootElement())
        put_names_right(*root);
    TiXmlPrinter printer;
    Accept(&printer);
    TiXmlDocument read_back;
    wxString unreadable;
    if (!parse_xml_text(printer.Str(), read_back, unreadable)) {
        problem = wxString::Format("the settings would not read back (%s); the last good file is kept", unreadable);
        return false;
    }
    return replace_file(file_name_, printer.Str(), problem);
}

bool qvl_settings::write_if_held(unsigned long wait_ms)
{
    bool written = false;
    with_existing(wait_ms, [&](qvl_settings& settings) {
        // Gives up after the wait instead of blocking for good. The result is false when the
        // settings are not reached, the lock is not obtained or the write fails, and the reason is
        // not reported.
        if (settings.mutex_.LockTimeout(wait_ms) != wxMUTEX_NO_ERROR)
            return;
        wxString problem;
        written = settings.write_file(problem);
        settings.mutex_.Unlock();
    });
    return written;
}

wxString qvl_settings::make_key(const wxString& name)
{
    wxString key;
    key.reserve(name.length());
    for (wxUniChar c : name) {
        // Letters are ASCII only, and one character gives one character: "Main Window 2" becomes
        // "main_window_2", and an accented letter one underscore. Different names can share a key,
        // as "a b" and "a-b" both give "a_b".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        key += plain ? wxUniChar(wxTolower(c)) : wxUniChar('_');
    }
    return key;
}
