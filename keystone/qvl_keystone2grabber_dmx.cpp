/*
 * Each frame reads the grabbed rectangle into a pixel buffer, runs the colour matrix over it and
 * sends it either as an Art-Net block or through a DMX fixture. The same buffer feeds the editor's
 * preview, which is uploaded only when it is asked for. A new grab size is checked against what
 * the chosen transfer carries and what the layout's other grabbers of that transfer already use; a
 * refused size becomes 0 x 0. These limits depend on the send type and start value, so both must
 * be set before the size, and a patch is read after it. Conditions that last over many frames are
 * reported when they begin, not every frame.
 */
#include "keystone/qvl_keystone2grabber_dmx.h"

#include "core/qvl_bufferpool.h"
#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_pbo_guard.h"
#include "core/qvl_shell.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_change_number.h"
#include "keystone/qvl_dmx_output.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone_file_reading.h"
#include "widgets/qvl_xml_attributes.h"

#include <tinyxml.h>
#include <wx/choicdlg.h>
#include <wx/intl.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

const char* const dmx_element_name = "Keystone2Grabber_DMX";
// Pixels are held as four bytes but go out unpatched as three: 170 pixels take 680 bytes in the
// buffer and 510 on the wire.
const int64_t dmx_pixel_bytes = 4;
const int64_t dmx_raw_pixel_bytes = 3;
// The transfer-type choice: its entries and its size.
enum dmx_transfer_choice : int { dmx_choice_dmx = 0, dmx_choice_artnet = 1 };
const wxSize dmx_transfer_dialog_size(200, 150);
const int32_t dmx_first_artnet_universe = 1;

// The first length bytes of the stream R, G, B, R, G, B, ... of the pixels.
void dmx_copy_rgb(const uint8_t* rgba, uint8_t* rgb, int64_t length)
{
    // The length counts bytes written, not pixels, and need not be a multiple of three.
    const int64_t whole = length / dmx_raw_pixel_bytes;
    for (int64_t p = 0; p < whole; ++p, rgba += dmx_pixel_bytes, rgb += dmx_raw_pixel_bytes) {
        rgb[0] = rgba[0];
        rgb[1] = rgba[1];
        rgb[2] = rgba[2];
    }
    // Both pointers have moved past the whole pixels, so this adds the first one or two channels
    // of the next one. A length of 512 gives 170 whole pixels, 510 bytes, and then the red and
    // green of the pixel after them; a multiple of three adds nothing.
    std::copy(rgba, rgba + length % dmx_raw_pixel_bytes, rgb);
}

} // namespace

qvl_keystone2grabber_dmx::qvl_keystone2grabber_dmx(const qvl_keystone2& layout)
    : qvl_keystone2grabber(type_grabber_dmx), layout(layout)
{
    set_element_name(_("DMX Grabber"));
    // The code after the grab counts on four bytes per pixel: dmx_copy_rgb steps by that, and the
    // preview is uploaded as RGBA.
    framebuffer_grabber().four_byte_mode = true;
    fixture.matrix_width = 1;
    fixture.matrix_height = 1;
    fixture_changed();
    // Sets the size that matches the 1 x 1 fixture directly, without set_grab_size, so the
    // layout's elements are not looked through while this one is still being constructed.
    take_grab_size(1, 1);
}

// Must follow every change of the fixture: save_key writes this number in place of the fixture, so
// without a new one a changed fixture would give the same key as before.
void qvl_keystone2grabber_dmx::fixture_changed()
{
    fixture_change = qvl_new_change_number();
}

// ---- Frame step ----

void qvl_keystone2grabber_dmx::before_draw_and_render()
{
    // What sending finds goes to the log: no box in the frame step.
    const qvl_log_only_errors in_the_frame;
    grab_keystoned_output();
    // read_pixels is given no length, so the buffer must have its full size before the call.
    pixels.resize(static_cast<size_t>(framebuffer_grabber().byte_count()));
    read_pixels(pixels.data());
    // The colour matrix runs before sending, and the preview is later made from this same buffer.
    colour_matrix_control.apply(pixels.data());
    colour_matrix_control.write_back(pixels.data());
    // The preview is made when the editor shows it.
    preview = 0;
    // Any send type other than Art-Net, including an unknown number from a file, goes through the
    // fixture.
    if (send_type == send_artnet)
        queue_artnet_block();
    else
        send_through_fixture();
}

void qvl_keystone2grabber_dmx::show_preview()
{
    const int32_t width = framebuffer_grabber().width();
    const int32_t height = framebuffer_grabber().height();
    // Of the pool's RGBA textures: the keystoned output (BGRA), which later
    // grabbers of this frame still read, is never handed out here.
    preview = acquire_texture(width, height, texture_tag_frame, texture_kind_plain, GL_RGBA);
    // While a pixel unpack buffer is bound, OpenGL takes the pointer given to glTexSubImage2D as
    // an offset into that buffer, so the upload must run with none bound.
    const qvl_pbo_guard unbound(true);
    glBindTexture(GL_TEXTURE_2D, preview);
    // Nearest filtering shows each grabbed pixel as a sharp block when a small grab is stretched
    // over the region.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool qvl_keystone2grabber_dmx::bind_preview_texture()
{
    // The buffer is empty until the first frame step, and again after a size change until the next
    // one.
    if (pixels.empty())
        return false;
    // The frame step resets preview to 0, so the first drawing after it uploads the pixels and
    // later drawings reuse the texture.
    if (preview == 0)
        show_preview();
    glBindTexture(GL_TEXTURE_2D, preview);
    return true;
}

void qvl_keystone2grabber_dmx::queue_artnet_block()
{
    const int64_t byte_count = static_cast<int64_t>(pixels.size());
    const bool patched = patch.has_table();
    // With a patch, its table decides the length. Without one the alpha bytes are dropped: a 10 x
    // 10 grab holds 400 bytes and wants 300.
    const int64_t wanted = patched ? patch.output_size() : byte_count / dmx_pixel_bytes * dmx_raw_pixel_bytes;
    const int64_t length = std::min(wanted, artnet_capacity());
    if (wanted > length && !artnet_cut_reported)
        QVL_ERROR(wxString::Format(_("DMX Grabber \"%s\": its %lld bytes do not fit into the Art-Net universes %d "
                                     "to %d; only the first %lld are sent. Choose a smaller grab size or a lower "
                                     "start universe."),
                                   get_element_name(), static_cast<long long>(wanted), start_value,
                                   qvl_dmx_output::universe_count - 1, static_cast<long long>(length)));
    // Follows the present state, so a cut is reported once while it lasts, and again if it returns
    // after a frame that fitted.
    artnet_cut_reported = wanted > length;
    // An empty block is still queued for the start universe, with a null pointer, and the pool is
    // not asked for 0 bytes.
    if (length == 0) {
        qvl_dmx_output::queue_artnet(start_value, 0, nullptr);
        return;
    }
    qvl_use<qvl_bufferpool> pool;
    auto* block = static_cast<uint8_t*>(pool->alloc(length));
    if (!block)
        return;
    if (patched) {
        patch.apply(pixels.data(), byte_count, block);
    } else {
        dmx_copy_rgb(pixels.data(), block, length);
    }
    qvl_dmx_output::queue_artnet(start_value, length, block);
    pool->recycle(block);
}

void qvl_keystone2grabber_dmx::send_through_fixture()
{
    if (fixture.subfixtures.empty())
        return;
    const bool no_interface = !qvl_dmx_output::interface_open();
    if (no_interface && !no_interface_reported)
        QVL_ERROR(wxString::Format(_("DMX Grabber \"%s\": no DMX USB interface is running, so its pixels are not "
                                     "sent. Connect a DMX USB Pro interface and let Quorvelle connect to it on "
                                     "start, or send the grabber's pixels as Art-Net."),
                                   get_element_name()));
    // Stored before the early return, so the flag is set while the interface is missing and
    // cleared once it is back; a later loss is then reported anew.
    no_interface_reported = no_interface;
    if (no_interface)
        return;
    // The return value is the number of the fixture's channels that fell outside the DMX range; it
    // is reported once per stretch, like the missing interface.
    const int64_t cut = fixture.send_rgba(pixels.data(), static_cast<int64_t>(pixels.size()), start_value);
    if (cut > 0 && !channels_cut_reported)
        QVL_ERROR(wxString::Format(_("DMX Grabber \"%s\": %lld of its fixture's channels lie outside the 512 DMX "
                                     "channels and are not sent. Choose a lower start channel or fewer pixels "
                                     "with \"Define Fixture\"."),
                                   get_element_name(), static_cast<long long>(cut)));
    channels_cut_reported = cut > 0;
}

// ---- Settings ----

void qvl_keystone2grabber_dmx::set_grab_size(int32_t width, int32_t height)
{
    // Multiplied in 64 bits, because 65536 x 65536 would overflow 32 bits and could slip under the
    // limits. Negative sides are left to the base class to refuse.
    const int64_t asked = int64_t(width) * height;
    wxString refusal;
    if (asked > most_pixels())
        refusal = size_refusal(width, height);
    else if (asked > most_layout_pixels(send_type) - pixels_of_the_others())
        refusal = layout_refusal(width, height);
    if (!refusal.empty()) {
        QVL_ERROR(qvl_keystone_file_reading::report(refusal));
        // A refused size switches the grabber off instead of keeping the former size, as the
        // messages say.
        width = 0;
        height = 0;
    }
    take_grab_size(width, height);
}

void qvl_keystone2grabber_dmx::take_grab_size(int32_t width, int32_t height)
{
    qvl_keystone2grabber::set_grab_size(width, height);
    // The size is asked back from the grabber and not taken from the arguments, because the base
    // class may have turned it into 0 x 0.
    colour_matrix_control.set_size(framebuffer_grabber().width(), framebuffer_grabber().height());
    // Nothing of the former size is shown.
    pixels.clear();
    preview = 0;
}

bool qvl_keystone2grabber_dmx::start_universe_valid() const
{
    // This has a meaning only for Art-Net; with DMX the same start_value is a start channel.
    return start_value >= 0 && start_value < qvl_dmx_output::universe_count;
}

int64_t qvl_keystone2grabber_dmx::artnet_capacity() const
{
    // The block runs from the start universe to the last one, so starting at the last leaves a
    // single universe of 512 bytes. An invalid start gives 0, which makes every grab with pixels
    // too large while 0 x 0 still passes.
    return start_universe_valid()
               ? int64_t(qvl_dmx_output::universe_count - start_value) * qvl_dmx_output::channel_count
               : 0;
}

int64_t qvl_keystone2grabber_dmx::most_pixels() const
{
    // Art-Net needs three bytes for a pixel, so 512 bytes carry 170 pixels with two bytes over.
    // For DMX the limit is one pixel per channel.
    return sends_artnet() ? artnet_capacity() / dmx_raw_pixel_bytes : qvl_dmx_output::channel_count;
}

int64_t qvl_keystone2grabber_dmx::most_layout_pixels(int32_t send_type)
{
    // Unlike most_pixels, this does not depend on a start universe: it is the total that all
    // grabbers of one transfer share.
    return send_type == send_artnet ? qvl_dmx_output::largest_artnet_block / dmx_raw_pixel_bytes
                                    : qvl_dmx_output::channel_count;
}

int64_t qvl_keystone2grabber_dmx::pixels_of_the_others() const
{
    int64_t pixels = 0;
    for (const qvl_ptr<qvl_keystone2element>& element : layout.sharing_elements()) {
        const auto* other = dynamic_cast<const qvl_keystone2grabber_dmx*>(element.get());
        // DMX and Art-Net grabbers draw on separate totals, so only those of the same transfer
        // count. This grabber is left out, or its former size would count against its new one.
        if (!other || other == this || other->sends_artnet() != sends_artnet())
            continue;
        int32_t width = 0;
        int32_t height = 0;
        other->get_grab_size(width, height);
        pixels += int64_t(width) * height;
    }
    return pixels;
}

wxString qvl_keystone2grabber_dmx::size_refusal(int32_t width, int32_t height) const
{
    if (send_type != send_artnet)
        return wxString::Format(_("DMX Grabber \"%s\": a grab of %d x %d pixels is more than the %d channels of "
                                  "its DMX universe carry; it grabs nothing until a fixture of at most %d pixels is "
                                  "defined."),
                                get_element_name(), width, height, qvl_dmx_output::channel_count,
                                qvl_dmx_output::channel_count);
    // Tested before the general text, because a wrong start universe makes the capacity 0 and the
    // operator has to change the universe, not the size.
    if (!start_universe_valid())
        return wxString::Format(_("DMX Grabber \"%s\": its start universe %d is none of the Art-Net universes 0 "
                                  "to %d; it grabs and sends nothing."),
                                get_element_name(), start_value, qvl_dmx_output::universe_count - 1);
    // Starting at the last universe, a 20 x 10 grab is reported as needing 600 bytes where 512
    // fit, with at most 170 pixels allowed.
    return wxString::Format(_("DMX Grabber \"%s\": a grab of %d x %d pixels needs %lld bytes, more than the %lld "
                              "that the Art-Net universes %d to %d carry; it grabs nothing until a grab of at most "
                              "%lld pixels is set."),
                            get_element_name(), width, height,
                            static_cast<long long>(int64_t(width) * height * dmx_raw_pixel_bytes),
                            static_cast<long long>(artnet_capacity()), start_value,
                            qvl_dmx_output::universe_count - 1, static_cast<long long>(most_pixels()));
}

wxString qvl_keystone2grabber_dmx::layout_refusal(int32_t width, int32_t height) const
{
    const int64_t others = pixels_of_the_others();
    // Held at 0 so that the message does not offer a negative number of pixels when the others
    // already exceed the total.
    const int64_t left = std::max<int64_t>(most_layout_pixels(send_type) - others, 0);
    if (!sends_artnet())
        return wxString::Format(_("DMX Grabber \"%s\": a grab of %d x %d pixels does not fit into the %d channels of "
                                  "the DMX universe beside the %lld pixels that the layout's other DMX grabbers grab; "
                                  "it grabs nothing until a fixture of at most %lld pixels is defined or the others "
                                  "grab less."),
                                get_element_name(), width, height, qvl_dmx_output::channel_count,
                                static_cast<long long>(others), static_cast<long long>(left));
    return wxString::Format(_("DMX Grabber \"%s\": a grab of %d x %d pixels does not fit into the %lld pixels that "
                              "all %d Art-Net universes carry beside the %lld pixels that the layout's other Art-Net "
                              "grabbers grab; it grabs nothing until a grab of at most %lld pixels is set or the "
                              "others grab less."),
                            get_element_name(), width, height,
                            static_cast<long long>(most_layout_pixels(send_type)), qvl_dmx_output::universe_count,
                            static_cast<long long>(others), static_cast<long long>(left));
}

void qvl_keystone2grabber_dmx::patch_readfile(const wxString& path)
{
    // The patch is read against the grab size in force now, so the size has to be set first, as
    // load_xml does.
    patch.patch_readfile(path, framebuffer_grabber().width(), framebuffer_grabber().height());
}

void qvl_keystone2grabber_dmx::choose_transfer_type()
{
    const wxString choices[] = {"DMX", "Artnet"};
    wxSingleChoiceDialog dialog(the_main_window(), _("Choose DMX transfer type"), _("Choose DMX transfer type"),
                                static_cast<int>(std::size(choices)), choices);
    dialog.SetSelection(dmx_choice_dmx);
    dialog.SetSize(dmx_transfer_dialog_size);
    dialog.Centre();
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (dialog.GetSelection() != dmx_choice_artnet) {
        send_type = send_dmx;
        return;
    }
    // Type and start universe are set before the size dialog, because its result passes through
    // set_grab_size, whose limits depend on both. The former start_value may have been a DMX
    // channel, so it is not kept as a universe.
    send_type = send_artnet;
    start_value = dmx_first_artnet_universe;
    define_grab_size();
}

void qvl_keystone2grabber_dmx::on_mouse(qvl_mouseevent& event)
{
    qvl_keystone2grabber::on_mouse(event);
    // The base class sees every mouse event first; only the release goes on to select the grabber
    // and open its panel.
    if (event.state != qvl_mouse::release)
        return;
    select(this);
    // Without an editor the pointer is null and the grabber is only selected.
    if (qvl_keystone2* keystone = qvl_keystone2::of_editor())
        keystone->show_dmx_grabber_panel();
}

// ---- XML ----

void qvl_keystone2grabber_dmx::save_xml(TiXmlElement& parent)
{
    save(parent, false);
}

void qvl_keystone2grabber_dmx::save_key(TiXmlElement& parent)
{
    save(parent, true);
}

// Both forms share the settings, the colour matrix and the element part. A key replaces the bulky
// fixture by its change number and the patch by the patch's own key, so it can show that something
// changed but does not hold the fixture itself.
void qvl_keystone2grabber_dmx::save(TiXmlElement& parent, bool as_key)
{
    TiXmlElement& saved = append_xml_element(parent, dmx_element_name);
    saved.SetAttribute("dmx_start_value", start_value);
    saved.SetAttribute("dmx_sendtype", send_type);
    // The size is written for both transfers but read back only for Art-Net; a DMX grabber takes
    // it from its fixture's matrix.
    saved.SetAttribute("size_x", framebuffer_grabber().width());
    saved.SetAttribute("size_y", framebuffer_grabber().height());
    if (as_key)
        saved.SetAttribute("fixture_change", std::to_string(fixture_change));
    else
        fixture.write_xml(saved);
    colour_matrix_control.save_xml(saved);
    save_element_part(saved);
    if (as_key)
        patch.save_key(saved);
    else
        patch.save_xml(saved);
}

void qvl_keystone2grabber_dmx::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    try {
        // Start value and send type come first, because set_grab_size further down checks the size
        // against them.
        read_int_attribute(*element, "dmx_start_value", start_value);
        read_int_attribute(*element, "dmx_sendtype", send_type);
        load_element_part(*element, load_offset);
        // When the element holds no fixture, the present one and its change number stay.
        if (const TiXmlElement* saved_fixture = element->FirstChildElement("QVL_DMX_Fixture")) {
            fixture.read_xml(*saved_fixture);
            fixture_changed();
        }
        colour_matrix_control.load_xml(element->FirstChildElement("ColorMatrixControl"), load_offset);
        // With DMX the grab has one pixel per cell of the fixture's matrix. The patch is not read
        // in this case, as only the Art-Net path uses it.
        if (send_type != send_artnet) {
            set_grab_size(fixture.matrix_width, fixture.matrix_height);
            return;
        }
        int width = 0;
        int height = 0;
        read_int_attribute(*element, "size_x", width);
        read_int_attribute(*element, "size_y", height);
        set_grab_size(width, height);
        // Read last and with the size asked back from the grabber, which is 0 x 0 if the saved one
        // was refused.
        if (const TiXmlElement* saved_patch = element->FirstChildElement("Quorvelle_DMXPatch"))
            patch.load_xml(*saved_patch, framebuffer_grabber().width(), framebuffer_grabber().height(),
                           qvl_keystone_file_reading::file());
    } catch (const std::exception& error) {
        // Exceptions end here as a report, so one unreadable grabber does not break off the
        // caller's loading.
        QVL_ERROR(qvl_keystone_file_reading::report(wxString::FromUTF8(error.what())));
    } catch (...) {
        QVL_ERROR(qvl_keystone_file_reading::report("cannot load keystone2 dmx element"));
    }
}
