#pragma once
// Receiver addresses: slash paths such as "/qvl/track/active/layer/active/
// opacity" by which OSC messages, input mappings, scripts and the mouse
// wheel name the widget they act on. The resolver turns an address
// into a widget pointer (empty when nothing matches) by walking the tracks,
// layers and clips, the editor and finally the registry's name table, and
// gives back the address of a widget. Only the first sixteen parts of an
// address are read to walk the tracks, layers, clips and the editor (no
// widget's address has more), so that a receiver of thousands of parts
// resolves as quickly as a short one.
//
// The resolver keeps nothing between calls: every resolution reads the
// current tracks and selections. It is one process-wide object reached with
// acquire and release (or qvl_use<qvl_addressresolver>); resolution runs on
// the main thread only, because it walks widgets.
#include "core/qvl_singleton.h"
#include "widgets/qvl_ptr.h"

#include <wx/arrstr.h>
#include <wx/string.h>

class qvl_layer;
class qvl_widget;

class qvl_addressresolver : public qvl_singleton<qvl_addressresolver> {
public:
    qvl_ptr<qvl_widget> resolve(const wxString& address) const;
    // "/qvl/track/t/layer/l/" + label for a control of a layer or clip in a
    // track; else the parent's registry name, "/" and the label; empty for a
    // widget without a parent or whose parent has no name. Throws "Null
    // pointer" for an empty pointer.
    wxString address_of(const qvl_ptr<qvl_widget>& widget) const;

private:
    friend class qvl_singleton<qvl_addressresolver>;
    qvl_addressresolver() = default;
    ~qvl_addressresolver() = default;
    qvl_addressresolver(const qvl_addressresolver&) = delete;
    qvl_addressresolver& operator=(const qvl_addressresolver&) = delete;

    // The branches of "/qvl/<branch>/...", given the address's tokens.
    qvl_ptr<qvl_widget> resolve_track(const wxArrayString& tokens) const;
    qvl_ptr<qvl_widget> resolve_render(const wxString& address, const wxArrayString& tokens) const;
    qvl_ptr<qvl_widget> resolve_fixture(const wxArrayString& tokens) const;
    qvl_ptr<qvl_widget> resolve_preload(const wxArrayString& tokens) const;
    qvl_ptr<qvl_widget> resolve_playlist(const wxArrayString& tokens) const;
    qvl_ptr<qvl_widget> resolve_keystone_part(const wxArrayString& tokens) const;
    // The tokens from next on, applied to the layer.
    qvl_ptr<qvl_widget> resolve_layer_part(const qvl_ptr<qvl_layer>& layer,
                                           const wxArrayString& tokens, size_t next) const;
};
