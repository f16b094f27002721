/*
 * Keeps a stored snapshot of tracks as a widget that can be previewed, edited, played and written
 * back. Loading swaps in a shared record, copies its settings into the controls and notes only the
 * size of its preview; the pixels are decoded later, when drawing asks for the texture. Writing
 * compares the controls with the settings remembered at load and makes a new record only where
 * something differs, and the printed text is kept under a key of the same values. Records are
 * replaced as a whole and not edited in place, since several patches may share one. Mouse releases
 * and the linked buttons end in the same few actions: play, move, delete or toggle the view.
 */
#include "mixer/qvl_patch.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_log.h"
#include "core/qvl_matrix_guard.h"
#include "core/qvl_messagebox.h"
#include "core/qvl_palette.h"
#include "core/qvl_picture_reader.h"
#include "core/qvl_resources.h"
#include "core/qvl_scissor_guard.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_choice.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_deletebutton.h"
#include "widgets/qvl_editabletextbutton.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_minimizebutton.h"
#include "widgets/qvl_playbutton.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_texture_quad.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/base64.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include "core/qvl_freeimage.h"
#include "core/qvl_text_of_bytes.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

const int fade_step = 250;
// A Clip element without an id.
const int no_clip_id = -33;
// The horizontal scale of the settings rows; draw_settings divides by it wherever a distance must
// come out in box units.
const float settings_scale = 0.2667f;
const qvl_color patch_colour{0.25f, 0.25f, 0.3f, 1};
const qvl_color title_colour{0.15f, 0.15f, 0.2f, 1};
const qvl_color title_highlight{0.55f, 0.1f, 0.1f, 1};

// Read once for each patch, in its constructor: a later change of the setting does not reach
// patches that exist already.
int track_fade_time()
{
    qvl_use<qvl_settings> settings;
    return settings->get(qvl_ranges::track_fade_in);
}

// False for an empty text, so set_index has to ask for that case itself. A sign or a space also
// makes it false.
bool all_digits(const wxString& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wxUniChar c) { return c >= '0' && c <= '9'; });
}

// A memory stream of the image library that frees itself.
struct memory_stream {
    explicit memory_stream(FIMEMORY* handle) : memory(handle) {}
    ~memory_stream()
    {
        if (memory)
            FreeImage_CloseMemory(memory);
    }
    FIMEMORY* memory;
};

// Owns a picture handle that may be null, so that the result of a failed conversion can be held
// first and tested afterwards.
struct bitmap {
    explicit bitmap(FIBITMAP* handle) : picture(handle) {}
    ~bitmap()
    {
        if (picture)
            FreeImage_Unload(picture);
    }
    FIBITMAP* picture;
};

// The record of a patch element without settings, tracks or preview.
const qvl_patch_record_ptr& empty_record()
{
    // One record serves every new patch. That works because a patch that changes puts another
    // record in its place and leaves this one as it is.
    static const qvl_patch_record_ptr record =
        qvl_patch_record::copied(TiXmlElement(qvl_patch::element_name), qvl_set::bounds());
    return record;
}

// Whether a preview of the pixels may be decoded in this frame step: the
// previews decoded in one frame step have at most as many pixels together as
// one picture decoded while a frame is drawn (one at that bound, or 64 of
// the program's own), and the first one always may.
bool preview_fits_this_frame(int64_t pixels)
{
    // Both values are shared by all patches: the bound is for the whole frame step, not for one
    // patch.
    static int64_t frame = -1;
    static int64_t decoded = 0;
    if (frame != frame_counter) {
        frame = frame_counter;
        decoded = 0;
    }
    // Without the test for decoded > 0, a preview larger than what is left could wait for ever. A
    // refused preview is not counted, so a smaller one asked for later in the same step may still
    // fit.
    if (decoded > 0 && decoded + pixels > qvl_picture_reader::largest_frame_step_pixels)
        return false;
    decoded += pixels;
    return true;
}

} // namespace

qvl_patch::qvl_patch()
    : record_(empty_record()), play_(new qvl_playbutton), minimize_(new qvl_minimizebutton), delete_(new qvl_deletebutton),
      title_(new qvl_editabletextbutton), fade_mode_(new qvl_choice2), fade_time_(new qvl_intcontrol(false, false)),
      keep_running_(new qvl_choice), keep_running_caption_(new qvl_textbutton)
{
    set_label(_("Patch - drag to track or layermanager"));
    const qvl_ptr<qvl_widget> self(this);
    add_child("Play", play_);
    play_->link_to(self, link_play);
    play_->set_aux_flag(true);
    add_child("Minimize", minimize_);
    minimize_->link_to(self, link_minimize);
    add_child("Delete", delete_);
    delete_->link_to(self, link_delete);
    add_child("Title", title_);
    title_->link_to(self, link_title);
    // The names are copied here, before the control gets the list below. Without a track manager
    // the list stays empty, and a stored fade-in mode then finds no entry in read_settings.
    if (qvl_trackmanager* tracks = qvl_trackmanager::instance())
        for (const wxString& name : tracks->wipe_names())
            fade_names_.Add(name);
    fade_time_->caption_label = "FadeIn ";
    fade_time_->min_value = 0;
    fade_time_->max_value = longest_fade;
    fade_time_->step = fade_step;
    fade_time_->show_buttons = false;
    fade_time_->set_value(track_fade_time());
    add_child("FadeIn", fade_time_);
    // The control gets the address of the member, not a list of its own, so fade_names_ has to
    // stay in place until the destructor takes it away again.
    fade_mode_->set_items(&fade_names_);
    fade_mode_->set_visible_rows(4);
    fade_mode_->set_x2(fade_time_->get_width());
    add_child("FadeMode", fade_mode_);
    keep_running_->set_value(0);
    add_child("KeepRunning", keep_running_);
    keep_running_caption_->set_text(_("Keep running clips"));
    add_child("KeepRunningCaption", keep_running_caption_);
}

qvl_patch::~qvl_patch()
{
    // The list ends with this patch, while the control goes back to the registry; it must let go
    // of the list first.
    if (fade_mode_)
        fade_mode_->set_items(nullptr);
    // Still 0 when the preview was never asked for.
    release_texture(preview_);
    for (const qvl_ptr<qvl_widget>& child :
         {qvl_ptr<qvl_widget>(play_), qvl_ptr<qvl_widget>(minimize_), qvl_ptr<qvl_widget>(delete_),
          qvl_ptr<qvl_widget>(title_), qvl_ptr<qvl_widget>(fade_mode_), qvl_ptr<qvl_widget>(fade_time_),
          qvl_ptr<qvl_widget>(keep_running_), qvl_ptr<qvl_widget>(keep_running_caption_)})
        qvl_widgetregistry::give_back(child);
}

// ---- Snapshot ----

void qvl_patch::load(const TiXmlElement& element)
{
    load(qvl_patch_record::copied(element, qvl_set::bounds()));
}

// The settings are read before the preview header, so a fault in the settings also leaves the
// stored preview out. Either fault is reported and the patch stays usable with what was read up to
// then.
void qvl_patch::load(qvl_patch_record_ptr record)
{
    record_ = std::move(record);
    // The key of the saved text covers the settings and the preview flag but not the tracks, so
    // text of the record before could otherwise pass as current.
    saved_text_.clear();
    try {
        read_settings(element());
        take_preview_header(record_->preview());
    } catch (const std::exception& fault) {
        QVL_ERROR(wxString::Format(_("Cannot load patch \"%s\": %s"), title(), fault.what()));
    }
    record_has_settings_ = true;
    // Taken from the controls, not from the element. A stored time of 40000 becomes 30000 in the
    // control and is remembered as 30000, so it does not count as a change, and the element keeps
    // its 40000 until the operator alters a setting.
    record_settings_ = current_settings();
}

bool qvl_patch::settings_values::operator==(const settings_values& other) const
{
    return fade_in_mode == other.fade_in_mode && fade_in_time == other.fade_in_time &&
           keep_running == other.keep_running && title == other.title;
}

qvl_patch::settings_values qvl_patch::current_settings() const
{
    // Keep running is reduced to on or off here, so control values of 0.7 and 1 compare as equal.
    return {fade_in_mode(), fade_in_time(), keep_running() > 0.5f, title()};
}

// Gives for example "Wipe|2000|0|Intro|". With the title last, a '|' typed into it cannot be taken
// for the end of an earlier field.
std::string qvl_patch::settings_key() const
{
    const settings_values values = current_settings();
    return wxString::Format("%s|%d|%d|%s|", values.fade_in_mode, values.fade_in_time, int(values.keep_running),
                            values.title)
        .utf8_string();
}

wxString qvl_patch::settings_fault(const TiXmlElement& element)
{
    for (const char* name : {"fade_in_time", "keep_running"}) {
        int number = 0;
        // A missing attribute gives another result than a wrong type and is therefore no fault.
        if (element.QueryIntAttribute(name, &number) == TIXML_WRONG_TYPE)
            return wxString::Format(_("its %s is not a whole number"), name);
    }
    return wxString();
}

void qvl_patch::read_settings(const TiXmlElement& element)
{
    // The title comes before the check that may throw, so that the message in load names the patch
    // being loaded.
    if (const char* title = element.Attribute("title"))
        set_title(qvl_text_of_bytes(title));
    const wxString fault = settings_fault(element);
    // Thrown before any of the fade or keep running controls is touched; these keep the values
    // they had.
    if (!fault.empty())
        throw std::runtime_error(fault.utf8_string());
    int time = 0;
    const char* mode = element.Attribute("fade_in_mode");
    const int time_read = element.QueryIntAttribute("fade_in_time", &time);
    // Mode and time count only as a pair: with one of them missing, both controls stay as they
    // are.
    if (mode && time_read == TIXML_SUCCESS) {
        fade_time_->set_value(std::clamp(time, 0, longest_fade));
        const int item = fade_names_.Index(wxString::FromUTF8(mode), true);
        // A mode that is not in the list leaves the selection alone, though the time above has
        // been taken over already.
        if (item != wxNOT_FOUND)
            fade_mode_->set_selection(item);
    }
    int keep = 0;
    if (element.QueryIntAttribute("keep_running", &keep) == TIXML_SUCCESS)
        keep_running_->set_value(keep != 0 ? 1.0f : 0.0f);
}

void qvl_patch::clear_preview()
{
    // The vector starts out as zeros, 256 * 256 * 4 = 262144 bytes, which is transparent black in
    // every pixel. The caller provides the GL context.
    const std::vector<unsigned char> transparent(static_cast<size_t>(preview_size) * preview_size * 4);
    glBindTexture(GL_TEXTURE_2D, preview_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, preview_size, preview_size, GL_RGBA, GL_UNSIGNED_BYTE,
                    transparent.data());
    has_preview_ = false;
}

void qvl_patch::take_preview_header(const qvl_patch_record::preview_header& header)
{
    if (!header.stored)
        return;
    // A known width means that the header could be read and the size was the reason; the refusal
    // below covers a picture whose size is not known.
    if (header.refused && header.width > 0)
        throw std::runtime_error(
            wxString::Format(_("its preview picture states %lld x %lld pixels; a preview, decoded while a frame is "
                               "drawn, may have at most %lld pixels (%s): the patch shows none"),
                             static_cast<long long>(header.width), static_cast<long long>(header.height),
                             static_cast<long long>(qvl_picture_reader::largest_frame_step_pixels),
                             qvl_picture_reader::largest_frame_step_text)
                .utf8_string());
    if (header.refused)
        throw std::runtime_error("its preview picture cannot be decoded");
    // A count above 0 marks the picture as waiting; 256 x 256 gives 65536. Nothing is decoded
    // here, so loading needs no GL context.
    stored_preview_pixels_ = header.width * header.height;
}

GLuint qvl_patch::preview_texture()
{
    if (!preview_) {
        qvl_glcontext_guard context;
        preview_ = acquire_texture(preview_size, preview_size, texture_tag_kept, texture_kind_plain, GL_RGBA);
        // This resets has_preview_ too, so set_has_preview holds only once the texture has been
        // asked for.
        clear_preview();
    }
    // The pixels are counted against the frame step as soon as they are found to fit. A picture
    // that does not fit keeps its count and is tried again at the next request.
    if (stored_preview_pixels_ > 0 && preview_fits_this_frame(stored_preview_pixels_)) {
        // Cleared before the decoding, so that a picture that fails is reported once and not in
        // every frame.
        stored_preview_pixels_ = 0;
        qvl_glcontext_guard context;
        try {
            read_preview();
        } catch (const std::exception& fault) {
            QVL_ERROR(wxString::Format(_("Cannot load patch \"%s\": %s"), title(), fault.what()));
        }
    }
    return preview_;
}

// Expects preview_ to exist and a GL context to be current, as preview_texture arranges. Each
// failure throws before the upload, which leaves the texture as it was.
void qvl_patch::read_preview()
{
    wxMemoryBuffer bytes = record_->preview_bytes();
    qvl_picture_reader reader(static_cast<const unsigned char*>(bytes.GetData()), bytes.GetDataLen(), "PreviewPic");
    const qvl_freeimage_bitmap decoded = reader.decode();
    if (!decoded)
        throw std::runtime_error("its preview picture cannot be decoded");
    bitmap rgb(FreeImage_ConvertTo24Bits(decoded.get()));
    // Any size and shape is stretched to the square texture, without regard to its proportions.
    bitmap scaled(rgb.picture ? FreeImage_Rescale(rgb.picture, preview_size, preview_size, FILTER_BILINEAR)
                              : nullptr);
    if (!scaled.picture)
        throw std::runtime_error("its preview picture cannot be scaled");
    std::vector<unsigned char> rows(static_cast<size_t>(preview_size) * preview_size * 3);
    // FALSE asks for the bottom row first, the order in which OpenGL takes rows.
    FreeImage_ConvertToRawBits(rows.data(), scaled.picture, preview_size * 3, 24, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
    glBindTexture(GL_TEXTURE_2D, preview_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The library's blue-green-red rows are handed over as red-green-blue, the counterpart of the
    // exchange in encode_preview. Changing only one of the two would swap red and blue in every
    // stored preview.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, preview_size, preview_size, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    // Back to 4, the value OpenGL starts with, for uploads elsewhere that count on it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    has_preview_ = true;
}

const qvl_patch_record_ptr& qvl_patch::written_record()
{
    // A patch made here has no remembered settings and so counts as changed until its first
    // writing.
    const bool settings_changed = !record_has_settings_ || !(current_settings() == record_settings_);
    const TiXmlElement* track = element().FirstChildElement("Track");
    // Only the first Track is looked at. A stored picture that still waits, or could not be
    // decoded, is already in the element and stays there untouched.
    const bool preview_missing = track && has_preview_ && !track->FirstChildElement("PreviewPic");
    if (!settings_changed && !preview_missing)
        return record_;
    // A copy, since the record may be shared with others that must not see the change.
    TiXmlElement written = element();
    if (settings_changed) {
        written.SetAttribute("fade_in_mode", fade_in_mode().utf8_string());
        written.SetAttribute("fade_in_time", fade_in_time());
        written.SetAttribute("keep_running", keep_running() > 0.5f ? "1" : "0");
        written.SetAttribute("title", title().utf8_string());
        record_has_settings_ = true;
        record_settings_ = current_settings();
    }
    if (preview_missing) {
        const std::string data = encode_preview();
        // Nothing is added on failure, so the picture still counts as missing and the next call
        // tries again.
        if (data.empty()) {
            QVL_ERROR(_("The preview of patch ") + title() + _(" could not be read; it is saved without it"));
        } else {
            TiXmlElement picture("PreviewPic");
            picture.SetAttribute("data", data);
            written.FirstChildElement("Track")->InsertEndChild(picture);
        }
    }
    record_ = qvl_patch_record::copied(written, qvl_set::bounds());
    return record_;
}

void qvl_patch::save_into(TiXmlDocument& document)
{
    const qvl_patch_record_ptr& record = written_record();
    // Without the expected root nothing is appended, though the record has been brought up to date
    // by then. TinyXML inserts a copy, so the document shares nothing with the record.
    if (TiXmlElement* root = document.FirstChildElement(qvl_set::root_name))
        root->InsertEndChild(record->element());
}

// The reference shows the text only until the next load, added track or reprint.
const std::string& qvl_patch::saved_text()
{
    // Writing the record changes neither the settings nor the preview flag, so the key taken
    // before it still fits the text printed after it.
    const std::string key = saved_text_key();
    if (saved_text_.empty() || key != saved_text_key_) {
        TiXmlPrinter printer;
        written_record()->element().Accept(&printer);
        saved_text_ = printer.Str();
        saved_text_key_ = key;
    }
    return saved_text_;
}

bool qvl_patch::saved_text_kept() const
{
    return !saved_text_.empty() && saved_text_key() == saved_text_key_;
}

std::string qvl_patch::saved_text_key() const
{
    // The flag belongs in the key because a preview gained later adds a PreviewPic element to the
    // text.
    return settings_key() + (has_preview_ ? "1" : "0");
}

// The texture's RGB rows, bottom first, go to the image library as its
// blue-green-red pixels: stored previews have red and blue exchanged, and
// reading them back exchanges them again.
std::string qvl_patch::encode_preview() const
{
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, preview_);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return std::string();
    std::vector<unsigned char> pixels;
    try {
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    } catch (const std::bad_alloc&) {
        return std::string();
    }
    // The buffer holds rows without padding. With an alignment of 4, a width of 255 would write
    // 768 bytes for each row of 765 and run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    bitmap picture(FreeImage_ConvertFromRawBits(pixels.data(), width, height, width * 3, 24, FI_RGBA_RED_MASK,
                                                FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE));
    memory_stream stream(FreeImage_OpenMemory());
    if (!picture.picture || !FreeImage_SaveToMemory(FIF_JPEG, picture.picture, stream.memory, JPEG_DEFAULT))
        return std::string();
    BYTE* jpeg = nullptr;
    DWORD length = 0;
    // The bytes belong to the stream, so they are encoded before it closes at the end of the
    // method.
    FreeImage_AcquireMemory(stream.memory, &jpeg, &length);
    return wxBase64Encode(jpeg, length).utf8_string();
}

void qvl_patch::add_track_element(const TiXmlElement& track)
{
    TiXmlElement grown = element();
    grown.InsertEndChild(track);
    record_ = qvl_patch_record::copied(grown, qvl_set::bounds());
    // The key does not cover tracks and would not notice the new one.
    saved_text_.clear();
}

// ---- Settings ----

void qvl_patch::set_index(int i)
{
    index_ = i;
    const wxString text = title();
    // A patch titled "7" that moves to position 3 becomes "3", while "Intro 2" stays. A number
    // typed in by the operator is replaced in the same way.
    if (text.empty() || all_digits(text))
        set_title(wxString::Format("%d", i));
}

void qvl_patch::set_title(const wxString& text)
{
    title_->set_text(text);
}

wxString qvl_patch::title() const
{
    return title_->get_text();
}

// Only the controls change; the remembered settings do not, so the next written_record finds the
// difference and writes it.
void qvl_patch::copy_settings_from(const qvl_ptr<qvl_patch>& other)
{
    if (!other)
        throw std::runtime_error("Null pointer");
    set_title(other->title());
    fade_mode_->set_selection(other->fade_mode_->get_selection());
    fade_time_->set_value(other->fade_in_time());
    keep_running_->set_value(other->keep_running());
}

wxString qvl_patch::fade_in_mode() const
{
    return fade_mode_->get_selection_text();
}

int qvl_patch::fade_in_time() const
{
    return fade_time_->get_int_value();
}

float qvl_patch::keep_running() const
{
    return keep_running_->get_value();
}

void qvl_patch::prepare_media(std::set<wxString>& prepared)
{
    if (!the_media_manager)
        return;
    for (const TiXmlElement* track = element().FirstChildElement("Track"); track;
         track = track->NextSiblingElement("Track"))
        for (const TiXmlElement* clip = track->FirstChildElement("Clip"); clip;
             clip = clip->NextSiblingElement("Clip")) {
            const wxString movie = clip_media_path(*clip);
            // The name is entered before the medium is opened, so one that cannot be opened is not
            // tried again for the next clip.
            if (movie.empty() || !prepared.insert(movie).second)
                continue;
            qvl_cached_media* medium = the_media_manager->open_media(movie, false, false);
            if (medium)
                medium->preload();
        }
}

int qvl_patch::clip_id(const TiXmlElement& clip)
{
    int id = no_clip_id;
    // An InnerWidget without an id leaves the preset value standing as well.
    if (const TiXmlElement* inner = clip.FirstChildElement("InnerWidget"))
        inner->QueryIntAttribute("id", &id);
    return id;
}

wxString qvl_patch::clip_media_path(const TiXmlElement& clip)
{
    const char* movie = clip.Attribute("movie");
    if (!movie || !*movie)
        return wxString();
    const wxString path = qvl_text_of_bytes(movie);
    return wxFileName(path).IsRelative() ? resource_path(path) : path;
}

// ---- Mouse and controls ----

void qvl_patch::play_onto(qvl_ptr<qvl_widget> track)
{
    qvl_trackmanager* tracks = qvl_trackmanager::instance();
    if (!tracks)
        return;
    qvl_ptr<qvl_track> target(dynamic_cast<qvl_track*>(track.get()));
    // An empty pointer and a widget that is no track both fail the cast and end up with the active
    // track.
    if (!target)
        target = tracks->active_track();
    tracks->load_patch(qvl_ptr<qvl_patch>(this), target);
}

void qvl_patch::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    if (event.state != qvl_mouse::release)
        return;
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    const qvl_ptr<qvl_widget> target = registry ? registry->hover() : qvl_ptr<qvl_widget>();
    // Without a registry there is no target, and the release toggles the patch. Handling the patch
    // itself here also means that move_patch below gets two different patches.
    if (!target || target.get() == this) {
        toggle_expanded();
        return;
    }
    qvl_set* set = qvl_set::instance();
    switch (target->get_type()) {
    case qvl_kind_linksunten:
        if (set)
            set->queue_deletion(qvl_ptr<qvl_patch>(this));
        break;
    case qvl_kind_layermanager:
    case qvl_kind_editor:
        play_onto(qvl_ptr<qvl_widget>());
        break;
    case qvl_kind_track:
        play_onto(target);
        break;
    case qvl_kind_patch:
        if (set)
            set->move_patch(qvl_ptr<qvl_patch>(this), qvl_ptr<qvl_patch>(static_cast<qvl_patch*>(target.get())));
        break;
    case qvl_kind_mapfacet:
        target->bind_dropped_widget(qvl_ptr<qvl_widget>(this));
        break;
    default:
        // Sequence buttons take patches once they exist.
        break;
    }
}

// The buttons act on release only, so a press that is still held does nothing yet.
void qvl_patch::on_linked_value(const qvl_linkmessage& message)
{
    const int state = static_cast<int>(message.state);
    switch (static_cast<int>(message.link_id)) {
    case link_play:
        if (state == qvl_mouse::release)
            play_onto(qvl_ptr<qvl_widget>());
        break;
    case link_delete:
        if (state == qvl_mouse::release) {
            qvl_messagebox question(nullptr, _("Delete patch?"), _("Delete patch"), wxYES_NO);
            if (question.ShowModal() == wxID_YES && qvl_set::instance())
                qvl_set::instance()->queue_deletion(qvl_ptr<qvl_patch>(this));
        }
        break;
    // Every state is passed on, not just the release, so that the title behaves under the mouse
    // like the patch itself. Only the state is filled in.
    case link_title: {
        qvl_mouseevent event;
        event.state = state;
        on_mouse(event);
        break;
    }
    case link_minimize:
        if (state == qvl_mouse::release)
            toggle_expanded();
        break;
    default:
        break;
    }
}

// ---- Drawing ----

void qvl_patch::toggle_expanded()
{
    // Comparing floats exactly works because animate_box clamps to precisely 0 and 1 at the ends.
    if (expansion_ == 0)
        direction_ = 1;
    else if (expansion_ == 1)
        direction_ = -1;
}

// The box is computed from the expansion before it is stepped. With steps of 0.12 the ninth one
// would reach 1.08 and is clamped to 1, so opening takes nine drawn frames, whatever their length.
// Halfway, at 0.5, the box would run from x -1.25 to 1 and from y 0 to 2.5.
void qvl_patch::animate_box()
{
    const float e = expansion_;
    current_box_ = {collapsed_box_.x1 + (expanded_box_.x1 - collapsed_box_.x1) * e,
                    collapsed_box_.y1 + (expanded_box_.y1 - collapsed_box_.y1) * e,
                    collapsed_box_.x2 + (expanded_box_.x2 - collapsed_box_.x2) * e,
                    collapsed_box_.y2 + (expanded_box_.y2 - collapsed_box_.y2) * e};
    box_ = current_box_;
    expansion_ += direction_ * speed_;
    if (expansion_ <= 0 || expansion_ >= 1) {
        expansion_ = std::clamp(expansion_, 0.0f, 1.0f);
        direction_ = 0;
    }
}

void qvl_patch::draw_in_set(bool highlighted)
{
    qvl_scissor_guard scissor;
    qvl_matrix_guard matrices;
    glPushMatrix();
    glTranslatef(0, 0, 20);
    // animate_box moves expansion_ on, but the box of this frame belongs to the value before;
    // everything below decides by that one.
    const float expansion_before = expansion_;
    animate_box();
    // An open or moving patch reaches beyond its place in the panel and would be cut off there.
    if (expansion_before != 0)
        glDisable(GL_SCISSOR_TEST);
    gl_set_color(patch_colour);
    draw();
    glTranslatef(0, 0, 0.01f);
    // Has to come before the test of has_preview_, since this call may decode the picture and set
    // the flag.
    const GLuint preview = preview_texture();
    if (has_preview_)
        draw_textured_rect(preview, box_.x1, box_.y1, box_.x2, box_.y2, 1, 1);
    glTranslatef(0, 0, 0.01f);
    draw_outline();
    const float height = box_.y2 - box_.y1;
    const float margin = 0.025f * height;
    draw_buttons(margin, expansion_before == 0);
    const bool open = expansion_before == 1;
    const float title_height = (open ? 0.125f : 0.3f) * height;
    glTranslatef(0, 0, 0.01f);
    glPushMatrix();
    // The y offset leaves out box_.y1, which is 0 in both the collapsed and the expanded box.
    glTranslatef(box_.x1 + margin, margin, 0);
    glScalef((box_.x2 - box_.x1 - 2 * margin) / title_->get_width(), title_height / title_->get_height(), 1);
    gl_set_color(highlighted ? title_highlight : title_colour);
    title_->draw();
    glPopMatrix();
    if (open)
        draw_settings(title_height, margin);
    glPopMatrix();
}

// Collapsed, in the unit box, there is only the play button, from 0.5 to 0.95 across and 0.6 to
// 0.95 up. Fully open the margin is 0.1 and the buttons are 0.4 wide, placed from the right:
// delete from 0.5 to 0.9, minimize from 0 to 0.4, play from -0.5 to -0.1.
void qvl_patch::draw_buttons(float margin, bool collapsed)
{
    const float height = box_.y2 - box_.y1;
    glTranslatef(0, 0, 0.01f);
    if (collapsed) {
        const float g = 0.05f * height;
        play_->set_bbox((box_.x1 + box_.x2) / 2, box_.y1 + 0.5f * height + 2 * g, box_.x2 - g, box_.y2 - g);
        play_->draw();
        return;
    }
    const float side = 4 * margin;
    float x2 = box_.x2 - margin;
    for (qvl_widget* button : {static_cast<qvl_widget*>(delete_.get()), static_cast<qvl_widget*>(minimize_.get()),
                               static_cast<qvl_widget*>(play_.get())}) {
        button->set_bbox(x2 - side, box_.y2 - 5 * margin, x2, box_.y2 - margin);
        button->draw();
        x2 -= side + margin;
    }
}

void qvl_patch::draw_settings(float title_height, float margin)
{
    const float gap = title_height / 5;
    // A fade-in mode has no use while running clips are kept, so its control is active only when
    // that is off.
    fade_mode_->set_active_flag(keep_running() <= 0.5f);
    // Fully open, the title is 0.5 high and the gap 0.1, which puts the rows at 0.7 and 1.3.
    float y = margin + title_height + gap;
    const std::pair<qvl_widget*, qvl_widget*> rows[] = {{keep_running_caption_.get(), keep_running_.get()},
                                                         {fade_time_.get(), fade_mode_.get()}};
    for (const auto& [left, right] : rows) {
        glPushMatrix();
        glTranslatef(box_.x1 + margin, y, 0.01f);
        glScalef(settings_scale, title_height / std::max(left->get_height(), 1e-6f), 1);
        left->draw();
        // The gap is divided by the scale in force here, so that it comes out as wide as the gap
        // between the rows.
        glTranslatef(left->get_width() + gap / settings_scale, 0, 0);
        right->draw();
        glPopMatrix();
        y += title_height + gap;
    }
}

void qvl_patch::draw_drag_marker()
{
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    // Over the patch itself a release toggles it and drops nothing, so no marker is shown there.
    if (!registry || registry->hover().get() == this)
        return;
    const wxRealPoint mouse = mouse_pos_units();
    const float x = static_cast<float>(mouse.x);
    const float y = static_cast<float>(mouse.y);
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    draw_textured_rect(preview_texture(), x - 0.2f, y - 0.15f, x + 0.2f, y + 0.15f, 1, 1);
    // Switched on again only if it was on before, so the caller finds its state unchanged.
    if (depth)
        glEnable(GL_DEPTH_TEST);
}
