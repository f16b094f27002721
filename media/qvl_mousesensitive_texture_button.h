#pragma once
// A toggleable text button drawn entirely from three pictures, shared media
// of the media manager: one at rest, one while the pointer is over it, one
// while it is on (which wins). Without its rest picture it is invisible and
// cannot be hit; a missing hover or on picture shows the rest picture.
#include "widgets/qvl_toggleabletextbutton.h"

#include <wx/string.h>

class qvl_cached_media;

class qvl_mousesensitive_texture_button : public qvl_toggleabletextbutton {
public:
    qvl_mousesensitive_texture_button(const wxString& normal, const wxString& hover, const wxString& on);

    // One picture for all three states.
    void construct_one_texture(const wxString& picture);
    void draw() override;

private:
    static qvl_cached_media* open_picture(const wxString& name);

    qvl_cached_media* normal_media = nullptr;
    qvl_cached_media* hover_media = nullptr;
    qvl_cached_media* on_media = nullptr;
    qvl_cached_media* shown_media = nullptr;
};
