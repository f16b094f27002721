#include "io/qvl_addressresolver.h"

#include "keystone/qvl_keystone2element.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_layermanager.h"
#include "mixer/qvl_render.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_colorpicker.h"
#include "widgets/qvl_widget.h"
#include "widgets/qvl_widgetregistry.h"

#include <algorithm>
#include <climits>

namespace {

const int no_number = -1;
const int no_selection = -2;
const int slots_per_fixture_track = 4;
// The parts of an address that the branches look at, more than any widget's
// address has (a colour component of a clip's effect is its eleventh).
const size_t most_address_parts = 16;

// The parts of the address between slashes, empty ones left out, up to the
// most that the branches look at: a receiver of thousands of parts is not
// split further, and costs no more to resolve than one of sixteen.
wxArrayString address_parts(const wxString& address)
{
    wxArrayString parts;
    size_t at = 0;
    while (parts.size() < most_address_parts) {
        const size_t start = address.find_first_not_of('/', at);
        if (start == wxString::npos)
            break;
        const size_t end = std::min(address.find('/', start), address.length());
        parts.Add(address.substr(start, end - start));
        at = end;
    }
    return parts;
}

// The token at i; the empty text when the address is shorter.
wxString token(const wxArrayString& tokens, size_t i)
{
    return i < tokens.size() ? tokens[i] : wxString();
}

bool is_word(const wxArrayString& tokens, size_t i, const char* word)
{
    return token(tokens, i).IsSameAs(word, false);
}

bool is_whole_number(const wxString& text)
{
    const size_t digits_from = text.StartsWith("-") ? 1 : 0;
    if (text.length() == digits_from)
        return false;
    for (size_t i = digits_from; i < text.length(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// The token at i as an index from 0: its number, counted from 1, minus 1.
// "0", a token that is no whole decimal number (or too large) and a missing
// token give no_number.
int index_at(const wxArrayString& tokens, size_t i)
{
    const wxString text = token(tokens, i);
    long number = 0;
    if (!is_whole_number(text) || !text.ToCLong(&number) || number <= INT_MIN || number > INT_MAX)
        return no_number;
    return static_cast<int>(number) - 1;
}

// A track or layer token as an index from 0: a plain decimal number counted
// from 1 selects by number; "0", the word "active" and a missing token give
// no_number (the active one); anything else, a number with a sign or spaces
// or one that does not fit an int included, gives no_selection.
int selection_at(const wxArrayString& tokens, size_t i)
{
    const wxString text = token(tokens, i);
    if (text.empty() || is_word(tokens, i, "active"))
        return no_number;
    long number = 0;
    if (text.StartsWith("-") || !is_whole_number(text) || !text.ToCLong(&number) || number > INT_MAX)
        return no_selection;
    return static_cast<int>(number) - 1; // "0" gives no_number
}

// Track n (from 0); no_number is the active track; empty out of range.
qvl_ptr<qvl_track> track_at(const qvl_trackmanager& manager, int n)
{
    if (n == no_number)
        return manager.active_track();
    if (n < 0 || n >= manager.track_count())
        return qvl_ptr<qvl_track>();
    return manager.tracks()[static_cast<size_t>(n)];
}

// The component slider of a colour picker; empty for any other widget.
qvl_ptr<qvl_widget> colour_part(const qvl_ptr<qvl_widget>& widget, const wxString& component)
{
    if (!widget || widget->get_type() != qvl_kind_colorpicker)
        return qvl_ptr<qvl_widget>();
    return dynamic_cast<qvl_colorpicker&>(*widget).find_component(component);
}

} // namespace

qvl_ptr<qvl_widget> qvl_addressresolver::resolve(const wxString& address) const
{
    if (address == "/qvl/editor")
        return qvl_ptr<qvl_widget>(qvl_editor::instance());
    if (address == "/qvl/trackmanager")
        return qvl_ptr<qvl_widget>(qvl_trackmanager::instance());
    if (address == "/qvl/layermanager")
        return qvl_ptr<qvl_widget>(qvl_layermanager::instance());
    if (address == "/qvl/set")
        return qvl_ptr<qvl_widget>(qvl_set::instance());

    const wxArrayString tokens = address_parts(address);
    if (tokens.size() < 2 || !is_word(tokens, 0, "qvl"))
        return qvl_ptr<qvl_widget>();
    // No sequencer takes addresses of its own.
    if (is_word(tokens, 1, "sequencer"))
        return qvl_ptr<qvl_widget>();
    if (is_word(tokens, 1, "playlist"))
        return resolve_playlist(tokens);
    if (is_word(tokens, 1, "keystone"))
        return resolve_keystone_part(tokens);
    if (is_word(tokens, 1, "render"))
        return resolve_render(address, tokens);
    if (is_word(tokens, 1, "preload"))
        return resolve_preload(tokens);
    if (is_word(tokens, 1, "fixture"))
        return resolve_fixture(tokens);
    if (is_word(tokens, 1, "track"))
        return resolve_track(tokens);
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    return registry ? registry->find_by_name(address) : qvl_ptr<qvl_widget>();
}

// /qvl/render, /qvl/render/effect/e/param/m, /qvl/render/effect/e/color/m
// (the final effect's controls, m from 1), else the stage's named controls.
qvl_ptr<qvl_widget> qvl_addressresolver::resolve_render(const wxString& address, const wxArrayString& tokens) const
{
    qvl_render* render = qvl_render::instance();
    if (!render)
        return qvl_ptr<qvl_widget>();
    if (tokens.size() == 2)
        return qvl_ptr<qvl_widget>(render);
    if (is_word(tokens, 2, "effect") && is_word(tokens, 4, "param"))
        return render->final_effect_param(index_at(tokens, 5));
    if (is_word(tokens, 2, "effect") && is_word(tokens, 4, "color"))
        return render->final_effect_color(index_at(tokens, 5));
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    return registry ? registry->find_by_name(address) : qvl_ptr<qvl_widget>();
}

// /qvl/track[/n[/layer/m[/...] | /word]]
qvl_ptr<qvl_widget> qvl_addressresolver::resolve_track(const wxArrayString& tokens) const
{
    const qvl_trackmanager* manager = qvl_trackmanager::instance();
    if (!manager)
        return qvl_ptr<qvl_widget>();
    const qvl_ptr<qvl_track> track = track_at(*manager, selection_at(tokens, 2));
    if (tokens.size() <= 3 || !track)
        return track;
    if (!is_word(tokens, 3, "layer"))
        return track->find_child(tokens[3]);
    const int m = selection_at(tokens, 4);
    const qvl_ptr<qvl_layer> layer = m == no_number ? track->active_layer() : track->layer_at(m);
    if (tokens.size() > 5 && layer)
        return resolve_layer_part(layer, tokens, 5);
    return layer;
}

// /qvl/fixture/n/...: fixture n is layer slot (n - 1) modulo 4 of track
// (n - 1) / 4; an empty slot gets a new layer without a clip. A fixture
// number below 1, or none, names no slot.
qvl_ptr<qvl_widget> qvl_addressresolver::resolve_fixture(const wxArrayString& tokens) const
{
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    const int k = index_at(tokens, 2);
    if (!manager || k < 0 || k / slots_per_fixture_track >= manager->track_count())
        return qvl_ptr<qvl_widget>();
    const int track = k / slots_per_fixture_track;
    const int slot = k % slots_per_fixture_track;
    const qvl_ptr<qvl_track>& fixture_track = manager->tracks()[static_cast<size_t>(track)];
    if (!fixture_track)
        return qvl_ptr<qvl_widget>();
    qvl_ptr<qvl_layer> layer = fixture_track->layer_at(slot);
    if (!layer)
        layer = manager->add_layer(qvl_ptr<qvl_clip>(), track, slot);
    return resolve_layer_part(layer, tokens, 3);
}

// /qvl/playlist/word: the playlist's control of that label.
qvl_ptr<qvl_widget> qvl_addressresolver::resolve_playlist(const wxArrayString& tokens) const
{
    const qvl_editor* editor = qvl_editor::instance();
    if (!editor || !editor->playlist())
        return qvl_ptr<qvl_widget>();
    return editor->playlist()->find_child(token(tokens, 2));
}

// /qvl/preload/i[/word], /qvl/preload/word/i, /qvl/preload/word
qvl_ptr<qvl_widget> qvl_addressresolver::resolve_preload(const wxArrayString& tokens) const
{
    const qvl_editor* editor = qvl_editor::instance();
    if (!editor)
        return qvl_ptr<qvl_widget>();
    const int na = index_at(tokens, 2);
    const int nb = index_at(tokens, 3);
    if (na == no_number && nb == no_number)
        return editor->find_child(token(tokens, 2));
    const bool number_first = na != no_number;
    const wxString name = token(tokens, number_first ? 3 : 2);
    const qvl_ptr<qvl_clip> clip = editor->preload_clip(number_first ? na : nb);
    if (clip && !name.empty())
        return clip->find_child(name);
    return clip;
}

// /qvl/keystone/kind/n/pivot/col/c/row/r[/word]: element n (from 1) of the
// kind, the pivot of column c and row r of its grid, that pivot's child.
qvl_ptr<qvl_widget> qvl_addressresolver::resolve_keystone_part(const wxArrayString& tokens) const
{
    const size_t pivot_part = 4;
    const size_t pivot_child = pivot_part + 5;
    const qvl_editor* editor = qvl_editor::instance();
    if (!editor)
        return qvl_ptr<qvl_widget>();
    const qvl_ptr<qvl_keystone2element> element =
        editor->resolve_keystone_element(token(tokens, 2), index_at(tokens, 3));
    if (!element)
        return qvl_ptr<qvl_widget>();
    const qvl_ptr<qvl_widget> pivot = element->find_pivot(tokens, pivot_part);
    if (!pivot || tokens.size() <= pivot_child)
        return pivot;
    return pivot->find_child(tokens[pivot_child]);
}

qvl_ptr<qvl_widget> qvl_addressresolver::resolve_layer_part(const qvl_ptr<qvl_layer>& layer,
                                                            const wxArrayString& tokens,
                                                            size_t next) const
{
    if (!layer)
        return qvl_ptr<qvl_widget>();
    if (next >= tokens.size() || is_word(tokens, next, "aspectratio"))
        return layer;
    if (!is_word(tokens, next, "clip"))
        return layer->find_child(tokens[next]);
    const qvl_ptr<qvl_clip> clip = layer->get_clip();
    if (!clip)
        return qvl_ptr<qvl_widget>();
    ++next;
    if (next >= tokens.size() || is_word(tokens, next, "media"))
        return clip;
    if (!is_word(tokens, next, "effect"))
        return clip->find_child(tokens[next]);
    const int e = index_at(tokens, next + 1);
    if (is_word(tokens, next + 2, "param"))
        return clip->get_effect_param(e, index_at(tokens, next + 3));
    if (is_word(tokens, next + 2, "color"))
        return colour_part(clip->get_effect_color(e, index_at(tokens, next + 3)), token(tokens, next + 4));
    return clip->get_panel_widget(e);
}

wxString qvl_addressresolver::address_of(const qvl_ptr<qvl_widget>& widget) const
{
    if (!widget)
        throw "Null pointer";
    const qvl_ptr<qvl_widget> parent = widget->get_parent();
    if (!parent)
        return wxString();
    if (const qvl_trackmanager* manager = qvl_trackmanager::instance()) {
        const wxString address = manager->address_of_widget(parent, widget);
        if (!address.empty())
            return address;
    }
    if (parent->has_name())
        return parent->get_name() + "/" + widget->get_label();
    return wxString();
}
