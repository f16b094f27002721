/*
 * Runs the editor area of the main window: its tabs, the free clips on the live editor tab, the
 * preload bank, the keystone editor, the packed show file and the kiosk cover. Input arrives as
 * mouse events, link messages and OSC messages, which change the current tab or start an action;
 * draw then shows the result. Clips move from the pool to the clips in use, then to a deferred
 * list that the next draw empties. Other code reaches the editor through its static instance,
 * which may be null.
 */
#include "mixer/qvl_editor.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_palette.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_resources.h"
#include "core/qvl_scissor_guard.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_show_document.h"
#include "core/qvl_text_of_bytes.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "media/qvl_mousesensitive_texture_button.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_mixer_clip_host.h"
#include "mixer/qvl_packedshow.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "video/qvl_linksunten.h"
#include "widgets/qvl_button.h"
#include "widgets/qvl_commandreceiver_delayed.h"
#include "widgets/qvl_gltext.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_osclink.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_route.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <GL/glew.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <variant>

namespace {

// The packed show's member of the first input device (DMX).
const size_t first_device_member = 4;
// Members 0 to 3 are the set, the preload bank, the playlist and the keystone editor. A change in
// the number of devices stops the build here instead of shifting members in the file.
static_assert(first_device_member + qvl_editor::input_device_count == qvl_packedshow::member_count,
              "the input devices are the packed show's last members");

qvl_editor::input_devices& registered_input_devices()
{
    // Being local to the function, the table is built on first use, so devices can be registered
    // before an editor exists.
    static qvl_editor::input_devices devices;
    return devices;
}

// Adds the listener to the keyboard's listeners, or takes it off; false
// while there is no keyboard.
bool listen_to_keyboard(qvl_iolistener* listener, bool listen)
{
    const qvl_editor::input_devices& devices = registered_input_devices();
    return devices.keyboard_listening && devices.keyboard_listening(listener, listen);
}

// The kiosk label: an even red at 30 % over the whole GUI space, in front of
// every widget (just inside the near side of the GUI projection).
const qvl_color kiosk_tint = {1.0f, 0.0f, 0.0f, 0.3f};
const float kiosk_label_depth = 99.0f;
const float gui_width = 17.0f;
// The label's caption, white, centred in a strip at the bottom of the canvas.
const qvl_color kiosk_caption_color = {1.0f, 1.0f, 1.0f, 1.0f};
const unsigned kiosk_caption_size = 24;
const int kiosk_caption_strip = 60;
// The caption's opaque plate, in the panels' grey, reaches this far past the
// caption.
const float kiosk_plate_margin = 6.0f;

const qvl_color dark_grey = {0.15f, 0.15f, 0.15f, 1.0f};
const qvl_color light_grey = {0.75f, 0.75f, 0.75f, 1.0f};
const qvl_color title_white = {0.95f, 0.95f, 0.95f, 1.0f};
const qvl_color new_clip_grey = {0.35f, 0.35f, 0.35f, 1.0f};
const qvl_color branding_white = {1.0f, 1.0f, 1.0f, 1.0f};
const unsigned title_size = 11;
// A tab's title starts this far from the tab's left edge.
const float title_inset = 0.1f;
const float step_nearer = 0.01f;
const float clip_step_nearer = 0.2f;

// The tab kinds from left to right.
const int tab_order[] = {qvl_editor::tab_preload, qvl_editor::tab_playlist, qvl_editor::tab_keystone,
                         qvl_editor::tab_live_editor, qvl_editor::tab_capture};

const char* const command_names[] = {"add", "swap", "flipflop"};

// The clip pool grows by one clip on every such frame.
const int pool_refill_period = 25;
// New clips stand at these places, or a few steps up and to the right from
// them, clear of the tab bar and inside the editor at any window size.
const float new_clip_x = 0.2f;
const float new_clip_y = 2.0f;
const float copy_x = 0.7f;
const float copy_y = 1.5f;
const int new_clip_steps = 5;
const float new_clip_step_x = 0.75f;
const float new_clip_step_y = 0.5f;
// Two clips this close stand on the same place.
const float same_place = 0.01f;
// Free clips stand on fifteen cascade places, five to a row.
const int cascade_places = 15;
const int cascade_columns = 5;

// The branding picture below the resources folder, its height per width,
// and its margin inside the editor.
const char* const branding_picture = "skin/branding/solvane/solvane_runtime.png";
const float branding_aspect = 152.0f / 512.0f;
const float branding_inset = 0.1f;

// The main window's menu command "Open movie".
const int open_movie_command = 6010;

void draw_line(float x1, float y1, float x2, float y2)
{
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
}

// A packed show without a set clears the open one.
void clear_packed_set()
{
    qvl_set::instance()->clear();
}

} // namespace

qvl_editor::qvl_editor()
    : qvl_filesaveable("packed_showfile", "*.qvl", _("Please Select a Quorvelle File")),
      kiosk_label_(new qvl_textbutton), new_clip_button_(new qvl_textbutton)
{
    // The instance is published first, because code set up below looks the editor up through it.
    instance_ = this;
    qvl_keystone2::set_of_editor(&keystone_);
    qvl_compressionprogress::set_shown(&compression_list_);
    qvl_mixer_clip_host::register_host();
    // The check captures nothing and asks for the instance each time, so it stays valid after this
    // editor is gone.
    qvl_route::set_shown_check([] {
        const qvl_editor* editor = instance();
        return editor && editor->is_live_editor_tab();
    });
    const qvl_ptr<qvl_widget> self(this);
    qvl_use<qvl_settings> settings;
    preload_bank_.create_places(settings->get(qvl_ranges::preload_rows),
                                settings->get(qvl_ranges::preload_columns));
    // The kinds must be in place before the buttons are made and show_tab is called, as both take
    // the tab count from them.
    tab_kinds_.assign(std::begin(tab_order), std::end(tab_order));
    set_label(_("editor - doubleclick to open file dialog"));
    for (int i = 0; i < tab_count(); ++i) {
        const qvl_ptr<qvl_button> button(new qvl_button);
        switch (tab_kind(i)) {
        case tab_preload:
            button->set_label(_("preload tab"));
            break;
        case tab_capture:
            button->set_label(_("compression progress"));
            break;
        case tab_playlist:
            button->set_label(_("playlist"));
            break;
        default:
            break;
        }
        // The tab's index is carried in the link id; on_linked_value subtracts link_first_tab to
        // get it back.
        button->link_to(self, link_first_tab + i);
        tab_buttons_.push_back(button);
    }
    new_clip_button_->set_x2(1.5f);
    new_clip_button_->set_text(_("New Clip .."));
    new_clip_button_->link_to(self, link_new_clip);
    // The receivers' names and link ids run in step: entry 0 is "add" with link_add, the next two
    // follow. trigger_preload turns an id back into a name the same way, so the order of
    // command_names must match that of the ids.
    for (size_t i = 0; i < receivers_.size(); ++i) {
        receivers_[i] = qvl_ptr<qvl_commandreceiver_delayed>(new qvl_commandreceiver_delayed(command_delay_ms));
        add_child(command_names[i], receivers_[i]);
        receivers_[i]->link_to(self, link_add + static_cast<int>(i));
    }
    show_tab(settings->get(qvl_ranges::editor_tab));
    kiosk_mode_ = settings->get_bool("/windows/misc/", "kiosk_mode", false);
    kiosk_label_->link_to(self, link_kiosk_label);
    kiosk_label_->set_shade(0);
    kiosk_label_->set_press_highlight(false);
    // Kiosk mode overrides the stored tab and starts on the last one, with the five kinds above
    // the capture tab.
    if (kiosk_mode_)
        show_tab(tab_count() - 1);
    if (settings->get_bool("/windows/branding", "solvane_branding", false)) {
        const wxString picture = resource_path(branding_picture);
        branding_ = qvl_ptr<qvl_mousesensitive_texture_button>(
            new qvl_mousesensitive_texture_button(picture, picture, picture));
    }
}

qvl_editor::~qvl_editor()
{
    {
        qvl_use<qvl_settings> settings;
        // The tab is stored by index, so a new order of the tabs changes which one the next start
        // shows.
        settings->set_int("/windows/misc/editor", "last_active_tab", current_tab_);
    }
    // The shared pointers are cleared only while they still point to this editor's own parts;
    // another owner's registration stays.
    if (qvl_keystone2::of_editor() == &keystone_)
        qvl_keystone2::set_of_editor(nullptr);
    if (qvl_compressionprogress::shown() == &compression_list_)
        qvl_compressionprogress::set_shown(nullptr);
    listen_to_keyboard(&keystone_, false);
    for (const qvl_ptr<qvl_button>& button : tab_buttons_)
        qvl_widgetregistry::give_back(button);
    preload_bank_.shutdown();
    // release_clip moves the last clip to the deferred list, which shortens in_use_ until the loop
    // ends. The deferred clips must therefore be given back after this loop, not before it.
    while (!in_use_.empty())
        release_clip(in_use_.back());
    while (!pool_.empty()) {
        qvl_widgetregistry::give_back(pool_.back());
        pool_.pop_back();
    }
    for (auto clip = deferred_.rbegin(); clip != deferred_.rend(); ++clip)
        qvl_widgetregistry::give_back(*clip);
    deferred_.clear();
    qvl_editor* self = this;
    // The instance is cleared only if it is still this editor. Until here the clips given back
    // above can still find it.
    instance_.compare_exchange_strong(self, nullptr);
    qvl_widgetregistry::give_back(playlist_);
    if (branding_)
        qvl_widgetregistry::give_back(branding_);
    qvl_widgetregistry::give_back(new_clip_button_);
    qvl_widgetregistry::give_back(kiosk_label_);
    for (const qvl_ptr<qvl_commandreceiver_delayed>& receiver : receivers_)
        qvl_widgetregistry::give_back(receiver);
}

// ---- Widget slots ----

void qvl_editor::on_mouse(qvl_mouseevent& event)
{
    // The base class sees every event first; the double click then also opens the file dialog, but
    // only on the live editor tab.
    qvl_widget::on_mouse(event);
    if (event.state != qvl_mouse::double_click || !is_live_editor_tab())
        return;
    if (wxWindow* frame = the_main_window()) {
        wxCommandEvent command(wxEVT_MENU, open_movie_command);
        // Posting queues a copy of the command, so the local event may go out of scope and the
        // dialog opens after this mouse event.
        wxPostEvent(frame, command);
    }
}

void qvl_editor::on_linked_value(const qvl_linkmessage& message)
{
    const int state = static_cast<int>(message.state);
    const int link = static_cast<int>(message.link_id);
    // Preload commands are taken only from programmatic messages; what follows answers only to a
    // mouse release.
    if (state == qvl_link_programmatic && link >= link_add && link <= link_flipflop) {
        trigger_preload(link, message.value);
        return;
    }
    if (state != qvl_mouse::release)
        return;
    if (link == link_new_clip && the_media_manager)
        the_media_manager->open_media_dialog(false);
    // The dialog opens once the mouse event itself is over.
    if (link == link_kiosk_label)
        wxTheApp->CallAfter([] {
            if (qvl_editor* editor = instance())
                editor->run_kiosk_dialog();
        });
    if (link >= link_first_tab && link < link_first_tab + tab_count())
        show_tab(link - link_first_tab);
}

void qvl_editor::trigger_preload(int link_id, float value)
{
    // Places count from 1 in the message: 3 gives index 2, and 3.7 also gives 2.
    const double index = std::trunc(static_cast<double>(value) - 1);
    // Written as a negated test so that NaN, which fails each comparison, is refused too. The
    // conversion to int comes only after the range is known to fit.
    if (!(index >= 0 && index < preload_bank_.place_count()))
        return;
    const qvl_ptr<qvl_clip> clip = preload_clip(static_cast<int>(index));
    if (!clip)
        return;
    // The clip's own child of the same name carries the command out; setting its value triggers
    // it.
    const qvl_ptr<qvl_widget> command = clip->find_child(command_names[link_id - link_add]);
    if (command)
        command->set_value(0);
    else
        QVL_ERROR(_("Could not resolve command"));
}

bool qvl_editor::on_osc(const qvl_oscmessage& message, const wxString& message_id)
{
    // With a message id the first argument is skipped, and the command word is looked for at index
    // 1.
    const size_t first = message_id.empty() ? 0 : 1;
    if (first < message.arguments.size()) {
        const std::string* word = std::get_if<std::string>(&message.arguments[first]);
        if (word && wxString::FromUTF8(*word).IsSameAs("loadkeystone", false)) {
            // A path that is absent or not a string becomes an empty name, which goes through the
            // same checks as the others.
            const std::string* path = first + 1 < message.arguments.size()
                                          ? std::get_if<std::string>(&message.arguments[first + 1])
                                          : nullptr;
            // A remote request names a file of this machine; a missing one
            // is reported here, as no one stands at the file dialog.
            const wxString file = path ? qvl_text_of_bytes(*path) : wxString();
            // A refused path still counts as handled, so the message does not go on to the base
            // class.
            if (!qvl_osclink::admits_path(file))
                return true;
            if (wxFileName::FileExists(file))
                request_keystone_load(file);
            else
                QVL_ERROR(_("Keystone file not found: ") + file);
            return true;
        }
    }
    return qvl_widget::on_osc(message, message_id);
}

void qvl_editor::set_value(float value)
{
    // NaN is replaced before the clamp, since clamping would let it through and its conversion to
    // int is undefined.
    const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // The product is cut, not rounded. With five tabs 0.5 gives 2 and 0.99 gives 3; only 1 reaches
    // the last tab.
    current_tab_ = static_cast<int>(clamped * static_cast<float>(tab_count() - 1));
    qvl_widget::set_value(clamped);
}

// ---- Tabs ----

void qvl_editor::show_tab(int index)
{
    // The index may come from the settings, so one that no longer fits leaves the current tab as
    // it is.
    if (index < 0 || index >= tab_count())
        return;
    // The keyboard reaches the keystone editor first while its tab is shown;
    // before the keyboard exists (while the program starts) that tab is not
    // shown.
    if (!listen_to_keyboard(&keystone_, false) && tab_kind(index) == tab_keystone)
        index = 0;
    current_tab_ = index;
    switch (tab_kind(index)) {
    case tab_live_editor:
        set_label(_("editor - doubleclick to open file dialog"));
        break;
    case tab_capture:
        set_label(_("capture - lock capturing at the capture progress bars"));
        break;
    case tab_preload:
        set_label(_("preloads - click to open"));
        break;
    case tab_keystone:
        // The keystone editor was taken off just above, so adding it here leaves it in the
        // listeners once, even when its tab is chosen twice.
        listen_to_keyboard(&keystone_, true);
        warn_of_remote_keystrokes();
        [[fallthrough]];
    case tab_playlist:
        set_label(_("playlist - arrange and play preloads sequentially"));
        break;
    }
}

// While other machines set our clock over OSC they also reach the pivots
// with their keystrokes; said once a run, also when the error reporter is
// silent just then.
void qvl_editor::warn_of_remote_keystrokes()
{
    // The flag is tested first, so the settings are not read again once the warning has been
    // given.
    if (keystone_warning_given_ || !qvl_use<qvl_settings>()->get_bool("/osc/broadcast/", "timesync", false))
        return;
    keystone_warning_given_ = true;
    QVL_ERROR(_("\nWarning: OSC timesync activated and Keystone Tab active,\nother computers may move our pivots "
                "with their keystrokes.\nPlease *disable* OSC receiving during Keystone operations."));
}

void qvl_editor::show_live_editor_tab()
{
    for (int i = 0; i < tab_count(); ++i) {
        if (tab_kind(i) == tab_live_editor)
            current_tab_ = i;
    }
}

void qvl_editor::show_playlist_tab()
{
    // Without a playlist tab the current one stays.
    const auto first = std::find(tab_kinds_.begin(), tab_kinds_.end(), tab_playlist);
    if (first != tab_kinds_.end())
        current_tab_ = static_cast<int>(first - tab_kinds_.begin());
}

bool qvl_editor::is_live_editor_tab() const
{
    // The checked access throws on an index outside the list instead of reading past it.
    return tab_kinds_.at(static_cast<size_t>(current_tab_)) == tab_live_editor;
}

bool qvl_editor::shows_io_map() const
{
    // The preload tab counts only while no place is enlarged over it.
    return tab_kinds_.at(static_cast<size_t>(current_tab_)) == tab_preload && !preload_bank_.shows_enlarged_place();
}

wxString qvl_editor::tab_title(int kind)
{
    switch (kind) {
    case tab_live_editor:
        return _("Live Editor");
    case tab_capture:
        return _("Capture");
    case tab_preload:
        return _("Preload");
    case tab_keystone:
        return _("Keystone 2");
    default:
        return _("Playlist");
    }
}

// ---- Preload bank, playlist, keystone ----

qvl_ptr<qvl_clip> qvl_editor::preload_clip(int index) const
{
    return preload_bank_.preload_clip(index);
}

bool qvl_editor::load_keystone_file(const wxString& path)
{
    return keystone_.load_from(path);
}

void qvl_editor::request_keystone_load(const wxString& path)
{
    if (qvl_editor* editor = instance())
        editor->keystone_.request_load(path);
}

// ---- Drawing ----

float qvl_editor::panel_height() const
{
    const qvl_linksunten* panel = qvl_linksunten::instance();
    // Without a panel the height is 0, and the tab bar, which takes its height from here, has none
    // either.
    return panel ? panel->get_height() : 0.0f;
}

void qvl_editor::draw()
{
    // Clips released since the last frame are given back here, before anything of this frame is
    // drawn.
    update_clip_pool();
    gl_set_color(dark_grey);
    qvl_widget::draw();
    glPushMatrix();
    glTranslatef(0, 0, step_nearer);
    // The content gets a matrix of its own, so its scaling and depth steps do not carry over to
    // the tab bar, which is then drawn one unit nearer.
    glPushMatrix();
    draw_tab_content(tab_kinds_.at(static_cast<size_t>(current_tab_)));
    glPopMatrix();
    glTranslatef(0, 0, 1);
    draw_tab_bar();
    glPopMatrix();
    // Here the cover only records where it takes the presses; it is seen
    // when it is drawn again at the end of the frame.
    if (kiosk_mode_)
        draw_kiosk_cover(colour_clear);
}

void qvl_editor::apply_tab_transform(float a, float b) const
{
    // Maps a space of a by b units onto the area above the tab bar. OpenGL applies the last call
    // first, so the content is divided by a and b, stretched to the area and then moved. With a
    // width of 15 and a of 30 one unit comes out 0.5 wide. The caller keeps the matrix and
    // restores it.
    const float bottom = box_.y1 + panel_height();
    glTranslatef(box_.x1, bottom, 0);
    glScalef(get_width(), get_height() - 0.5f * bottom, 1);
    glScalef(1 / a, 1 / b, 1);
}

void qvl_editor::draw_tab_content(int kind)
{
    const qvl_floatrect screen = get_screen_rect();
    switch (kind) {
    case tab_live_editor:
        draw_live_editor_tab();
        break;
    case tab_capture: {
        apply_tab_transform(30, 30);
        // The guard clips to the editor's own screen box, taken before the tab transform, and
        // lasts until the end of this case; hence the braces.
        const auto clip = qvl_scissor_guard::clip_to_rect(screen.x1, screen.y1, screen.x2, screen.y2);
        compression_list_.draw();
        break;
    }
    case tab_preload:
        apply_tab_transform(1, 1);
        glTranslatef(0, 0, step_nearer);
        preload_bank_.draw();
        break;
    case tab_keystone: {
        apply_tab_transform(30, 30);
        const auto clip = qvl_scissor_guard::clip_to_rect(screen.x1, screen.y1, screen.x2, screen.y2);
        keystone_.draw();
        break;
    }
    default:
        apply_tab_transform(30, 30);
        if (playlist_)
            playlist_->draw();
        break;
    }
}

void qvl_editor::draw_live_editor_tab()
{
    const float bottom = box_.y1 + panel_height();
    glPushMatrix();
    glTranslatef(0.1f, bottom + 0.08f, clip_step_nearer);
    glScalef(1, 0.35f, 1);
    gl_set_color(new_clip_grey);
    new_clip_button_->draw_framed();
    glPopMatrix();
    glPushMatrix();
    // The loop runs over a copy, so that it stays valid if drawing a clip changes the list, as
    // touch_clip does by moving an entry.
    for (const qvl_ptr<qvl_clip>& clip : std::vector<qvl_ptr<qvl_clip>>(in_use_)) {
        if (!clip)
            continue;
        // Each clip takes four steps of 0.2, so it ends 0.8 nearer than the one before. Later
        // entries thus lie in front, which is why touch_clip moves a clip to the end.
        glTranslatef(0, 0, clip_step_nearer);
        clip->draw();
        // A clip shown by no layer is updated and rendered here.
        if (clip->layer_count() == 0)
            clip->update_and_render();
        glTranslatef(0, 0, clip_step_nearer);
        clip->draw_preview();
        glTranslatef(0, 0, clip_step_nearer);
        clip->draw_panel();
        glTranslatef(0, 0, clip_step_nearer);
        clip->draw_buttons();
    }
    if (branding_) {
        glTranslatef(0, 0, clip_step_nearer);
        draw_branding();
    }
    glPopMatrix();
}

// The picture in the top of the editor's left half, at its own proportions.
void qvl_editor::draw_branding()
{
    const float left = box_.x1 + branding_inset;
    const float top = box_.y2 - branding_inset;
    // Half of what the two margins leave: an editor 10 wide gives (10 - 0.2) / 2 = 4.9, and the
    // height follows as about 1.45.
    const float width = (box_.x2 - box_.x1 - 2 * branding_inset) / 2;
    branding_->set_bbox(left, top - width * branding_aspect, left + width, top);
    gl_set_color(branding_white);
    branding_->draw();
}

void qvl_editor::draw_tab_bar()
{
    const float width = get_width() / static_cast<float>(tab_count());
    const float top = box_.y1 + panel_height();
    for (int i = 0; i < tab_count(); ++i) {
        const float left = box_.x1 + static_cast<float>(i) * width;
        const qvl_ptr<qvl_button>& button = tab_buttons_[static_cast<size_t>(i)];
        button->set_bbox(left, box_.y1, left + width, top);
        glPushMatrix();
        // The current tab gets neither a button face nor a line along its top, so it runs into the
        // content above it.
        if (i != current_tab_) {
            glTranslatef(0, 0, step_nearer);
            gl_set_color(dark_grey);
            button->draw();
            glTranslatef(0, 0, step_nearer);
            gl_set_color(light_grey);
            draw_line(left, top, left + width, top);
        }
        if (i > 0) {
            glTranslatef(0, 0, step_nearer);
            gl_set_color(light_grey);
            draw_line(left, box_.y1, left, top);
        }
        glPopMatrix();
    }
    glTranslatef(0, 0, step_nearer);
    qvl_use<qvl_gltext> text;
    // Both the manager and its compressor may be absent; then nothing counts as pending.
    const bool pending = the_media_manager && the_media_manager->compressor &&
                         the_media_manager->compressor->count_pending_media() > 0;
    // The titles are drawn in a second pass, one step nearer, so that no button face covers one.
    for (int i = 0; i < tab_count(); ++i) {
        const int kind = tab_kind(i);
        if (kind == tab_capture && pending)
            glColor4f(static_cast<float>(global_clock % 1000) * 0.001f, 0, 0, 1);
        else
            gl_set_color(title_white);
        const float left = box_.x1 + static_cast<float>(i) * width;
        text->draw_label_in(tab_title(kind), title_size, 0, {left + title_inset, box_.y1, left + width, top});
    }
    gl_set_color(light_grey);
    draw_line(box_.x1, box_.y1, box_.x2, box_.y1);
    draw_line(box_.x2, box_.y1, box_.x2, box_.y2);
}

// ---- Clip pool ----

qvl_ptr<qvl_clip> qvl_editor::take_clip()
{
    // A clip returned from here is in none of the lists; the caller has to add it to in_use_ or it
    // is lost to the editor. An empty pool is no failure, the clip is then built on the spot.
    if (pool_.empty())
        return qvl_ptr<qvl_clip>(new qvl_clip);
    const qvl_ptr<qvl_clip> clip = pool_.back();
    pool_.pop_back();
    return clip;
}

qvl_ptr<qvl_clip> qvl_editor::create_clip_copy(const qvl_ptr<qvl_clip>& source)
{
    // An empty source is refused before a clip leaves the pool, so that no
    // clip is lost between the lists.
    if (!source)
        throw "Null pointer";
    const qvl_ptr<qvl_clip> clip = take_clip();
    clip->arm_idle_timer();
    clip->copy_settings_from(*source);
    clip->arm_idle_timer();
    // The place is chosen before the clip joins in_use_, so that its own position does not count
    // as taken.
    place_new_clip(*clip, copy_x, copy_y);
    in_use_.push_back(clip);
    return clip;
}

qvl_ptr<qvl_clip> qvl_editor::create_clip_for_media(qvl_cached_media* media)
{
    const qvl_ptr<qvl_clip> clip = take_clip();
    clip->set_media(media);
    place_new_clip(*clip, new_clip_x, new_clip_y);
    in_use_.push_back(clip);
    return clip;
}

void qvl_editor::place_new_clip(qvl_clip& clip, float x, float y) const
{
    // Step 2 from (0.2, 2.0) gives (1.7, 3.0), as each step adds 0.75 and 0.5.
    const auto place_x = [x](int step) { return x + static_cast<float>(step) * new_clip_step_x; };
    const auto place_y = [y](int step) { return y + static_cast<float>(step) * new_clip_step_y; };
    const auto taken = [&](int step) {
        return std::any_of(in_use_.begin(), in_use_.end(), [&](const qvl_ptr<qvl_clip>& other) {
            return std::abs(other->translation_x - place_x(step)) < same_place &&
                   std::abs(other->translation_y - place_y(step)) < same_place;
        });
    };
    int step = 0;
    while (step < new_clip_steps && taken(step))
        ++step;
    // When all five places are taken the number of clips picks one, so that further clips still
    // spread out: 12 clips give step 2.
    if (step == new_clip_steps)
        step = static_cast<int>(in_use_.size() % new_clip_steps);
    clip.set_translation(place_x(step), place_y(step));
}

void qvl_editor::touch_clip(const qvl_ptr<qvl_clip>& clip)
{
    const auto entry = std::find(in_use_.begin(), in_use_.end(), clip);
    // Moves the clip to the end and keeps the order of the rest: touching b in a, b, c, d gives a,
    // c, d, b. The end of the list is drawn in front.
    if (entry != in_use_.end())
        std::rotate(entry, entry + 1, in_use_.end());
}

bool qvl_editor::release_clip(const qvl_ptr<qvl_clip>& clip)
{
    if (!clip)
        throw "Null pointer";
    // Preload clips are not kept in these lists, so there is nothing to move and the call counts
    // as done.
    if (clip->get_type() == qvl_kind_preloadclip)
        return true;
    const auto entry = std::find(in_use_.begin(), in_use_.end(), clip);
    if (entry == in_use_.end())
        return false;
    // The pointer is copied before the erase, because the argument may refer to the very entry
    // being removed, as it does in the destructor.
    const qvl_ptr<qvl_clip> released = *entry;
    in_use_.erase(entry);
    // The clip is not given back at once but in the next update_clip_pool, so code still working
    // with it in this frame is not cut short.
    deferred_.push_back(released);
    return true;
}

void qvl_editor::clip_position(const qvl_ptr<qvl_layer>& layer, const qvl_ptr<qvl_track>& track, double& x,
                               double& y)
{
    const double width = get_width();
    const qvl_trackmanager* manager = qvl_trackmanager::instance();
    if (layer && track && manager && manager->track_count() > 0) {
        const int slot = track->slot_of(layer.get());
        // A layer without a slot in the track is placed as if it were in slot 0.
        const int position = slot == qvl_track::no_slot ? 0 : slot;
        const qvl_floatrect& rows = manager->get_box();
        const double row_height = (rows.y2 - rows.y1) / manager->track_count();
        // The slots share the middle 80 % of the width. With a left edge of 0, a width of 10 and 8
        // slots, position 3 gives 1 + 3 * 1 = 4.
        x = box_.x1 + 0.1 * width + position * (0.8 * width / qvl_track::slot_count());
        // Even and odd positions stand at different heights in the track's row, so that neighbours
        // overlap less.
        y = rows.y1 + manager->index_of(track.get()) * row_height +
            track->get_height() * (position % 2 == 0 ? 0.2 : 0.4);
        return;
    }
    // Without a track the places cascade and repeat after fifteen calls. The eighth call, with
    // cascade_ at 7 if it began at 0, gets row 1, column 2: x is the left edge + 1 + 2.6 + 0.75
    // and y is the top - 3 - 0.6.
    const int place = cascade_++ % cascade_places;
    const int row = place / cascade_columns;
    const int column = place - cascade_columns * row;
    x = box_.x1 + 1 + 1.3 * column + (row % 2 == 1 ? 0.75 : 0);
    y = box_.y2 - 3 - 0.6 * row;
}

void qvl_editor::update_clip_pool()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        while (!deferred_.empty()) {
            // The clip is given back while the list still holds it and is removed afterwards.
            qvl_widgetregistry::give_back(deferred_.back());
            deferred_.pop_back();
        }
    }
    qvl_use<qvl_settings> settings;
    const int size = settings->get(qvl_ranges::clip_pool_size);
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    const bool held = registry && (registry->captured() || registry->hover());
    // At most one clip is built on a frame, which spreads the cost: an empty pool of size 10 takes
    // ten such frames, about 250 in all. None is built while the registry has a captured or
    // hovered widget.
    if (static_cast<int>(pool_.size()) < size && frame_counter % pool_refill_period == 0 && !held)
        pool_.emplace_back(new qvl_clip);
}

// ---- Compressions ----

void qvl_editor::set_compression_list(const qvl_compressjobs& jobs)
{
    compression_list_.set_media(jobs);
}

void qvl_editor::report_compression_progress(qvl_cached_media* medium, int64_t frames_queued,
                                             int64_t frames_done)
{
    compression_list_.set_progress(medium, frames_queued, frames_done);
}

// ---- Packed show ----

std::vector<qvl_filesaveable*> qvl_editor::collect_saveables()
{
    // The set, then the preload bank, the playlist, the keystone editor and
    // the DMX, MIDI, keyboard, timer and TUIO devices; none for each one
    // that reads and writes no file of its own yet.
    std::vector<qvl_filesaveable*> members(qvl_packedshow::member_count, nullptr);
    members[0] = qvl_set::instance();
    members[1] = &preload_bank_;
    // The cast gives null when there is no playlist as well as when the playlist cannot be saved,
    // which leaves its member empty.
    members[2] = dynamic_cast<qvl_filesaveable*>(playlist_.get());
    members[3] = &keystone_;
    // Until devices are registered their members stay null. The vector keeps its full length, so
    // that each member keeps its number.
    if (const input_devices& devices = registered_input_devices(); devices.show_members) {
        const std::array<qvl_filesaveable*, input_device_count> device_members = devices.show_members();
        std::copy(device_members.begin(), device_members.end(), members.begin() + first_device_member);
    }
    return members;
}

void qvl_editor::set_input_devices(input_devices devices)
{
    registered_input_devices() = std::move(devices);
}

bool qvl_editor::save_file(const wxFileName& file_name)
{
    return qvl_packedshow::save(file_name.GetFullPath(), collect_saveables());
}

void qvl_editor::own_file_saved()
{
    if (qvl_shell* shell = the_shell())
        shell->set_document_name(current_file().GetFullPath());
}

bool qvl_editor::load_file(const wxFileName& file_name)
{
    // The set belongs to the packed show: it keeps the title off its
    // unpacked file.
    const auto load_set = [](const wxString& path) { return qvl_set::instance()->replace_from(path); };
    return qvl_packedshow::load(file_name.GetFullPath(), collect_saveables(), load_set, clear_packed_set);
}

bool qvl_editor::began_load_in_steps(const wxString& path)
{
    // The flag is set only during load_in_steps; at other times this declines and the load is done
    // in one go.
    if (!loading_in_steps_)
        return false;
    // A large set goes on in frame steps of its own.
    const auto load_set = [](const wxString& set_path) { return qvl_set::instance()->replace_in_steps(set_path); };
    // The path is captured by value, since the request can outlast this call. The file becomes the
    // editor's current one in the callback, not here.
    qvl_packedshow::request(path, collect_saveables(), load_set, clear_packed_set,
                            [this, path] { take_file(wxFileName(path)); });
    // True means that the load was taken on, not that it has finished.
    return true;
}

bool qvl_editor::load_in_steps(const wxString& path)
{
    // The flag is how the choice of a stepped load reaches began_load_in_steps through load_from;
    // it is lowered again so that later loads are not affected.
    loading_in_steps_ = true;
    const bool loaded = load_from(path);
    loading_in_steps_ = false;
    return loaded;
}

// ---- Kiosk mode ----

void qvl_editor::enter_kiosk_mode()
{
    kiosk_mode_ = true;
    // Widgets recorded before the cover existed would otherwise stay in the hit list until the
    // next draw.
    clear_hit_list();
}

void qvl_editor::draw_kiosk_label()
{
    if (!kiosk_mode_ || canvas_width <= 0)
        return;
    draw_kiosk_cover(kiosk_tint);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    // Without the depth test the plate and the caption appear over all that is already drawn; the
    // attribute stack brings the old state back.
    glDisable(GL_DEPTH_TEST);
    const wxString caption = _("Kiosk Mode");
    draw_kiosk_caption_plate(caption);
    gl_set_color(kiosk_caption_color);
    glWindowPos2i(0, 0);
    qvl_use<qvl_gltext> text;
    text->draw_label(caption, kiosk_caption_size, 1, 0, 0, static_cast<float>(canvas_width), kiosk_caption_strip);
    glPopAttrib();
}

// The caption's plate, centred in the strip in window pixels, hides the
// widgets under the caption: seen through the tint they ran into its letters.
void qvl_editor::draw_kiosk_caption_plate(const wxString& caption)
{
    qvl_use<qvl_gltext> text;
    // With a caption 120 wide on a canvas of 1000 the plate runs from 434 to 566. Its height goes
    // from 12 to 48, as half of 24 plus 6 is 18 around the middle at 30.
    const float half_width = text->aligned_width(caption, kiosk_caption_size) / 2 + kiosk_plate_margin;
    const float half_height = static_cast<float>(kiosk_caption_size) / 2 + kiosk_plate_margin;
    const float middle_x = static_cast<float>(canvas_width) / 2;
    const float middle_y = static_cast<float>(kiosk_caption_strip) / 2;
    const qvl_floatrect plate{middle_x - half_width, middle_y - half_height, middle_x + half_width,
                              middle_y + half_height};
    // For the plate one unit is one window pixel. Both matrix stacks are saved and restored, and
    // the mode ends on modelview, where the drawing code around it works.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, canvas_width, 0, canvas_height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gl_set_color(colour_panel);
    glRectf(plate.x1, plate.y1, plate.x2, plate.y2);
    text->record_cover(plate);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The label as a text button without caption over the whole GUI space up to
// the editor's top, in front of the widgets, in the given colour.
void qvl_editor::draw_kiosk_cover(const qvl_color& colour)
{
    // The colour buffer bit also saves the blend function, so the change below does not leak into
    // other drawing.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    glTranslatef(0, 0, kiosk_label_depth);
    glDisable(GL_DEPTH_TEST);
    // The size is set on each draw, as the editor's upper edge can move between draws.
    kiosk_label_->set_x2(gui_width);
    kiosk_label_->set_y2(box_.y2);
    gl_set_color(colour);
    // A colour without alpha hides nothing, so no cover is recorded for it.
    if (colour.a > 0)
        qvl_use<qvl_gltext>()->record_cover(kiosk_label_->get_box());
    kiosk_label_->draw();
    glPopMatrix();
    glPopAttrib();
}

void qvl_editor::run_kiosk_dialog()
{
    if (qvl_shell* shell = the_shell())
        kiosk_mode_ = !shell->run_kiosk_dialog();
}

void qvl_editor::render_keystone_output(GLuint target)
{
    // Static, so it can be called at any time; without an editor the target is left untouched.
    qvl_editor* editor = instance();
    if (!editor)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The keystone output needs blending and the depth test on whatever the caller had set; the
    // saved attributes undo both afterwards.
    glEnable(GL_DEPTH_TEST);
    editor->keystone_.render_output(target);
    glPopAttrib();
}
