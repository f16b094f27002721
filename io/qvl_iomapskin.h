#pragma once
// A device map picture: a picture of an input device from "./skin/<name>.png"
// and the description of its active areas from "./skin/<name>.xml", one
// facet per area. The description's root names the device ("keyboard",
// "midi" or "dmx"); each "face" child gives an area in pixels of the
// picture, the key pair and optionally a comment and a piano key colour.
//
// Main thread, with the GL context current.
#include "io/qvl_mapfacet.h"

#include <GL/glew.h>
#include <wx/string.h>

#include <memory>
#include <vector>

class TiXmlElement;
class qvl_iobase;

class qvl_iomapskin {
public:
    explicit qvl_iomapskin(const wxString& name);
    ~qvl_iomapskin();
    qvl_iomapskin(const qvl_iomapskin&) = delete;
    qvl_iomapskin& operator=(const qvl_iomapskin&) = delete;

    void load_picture(const wxString& path);
    void load_faces(const wxString& path);
    // Builds the facets from a parsed description (the picture's size must
    // be known).
    void load_faces(const TiXmlElement& root);
    // Each facet in the unit square of the picture, which the caller set up.
    void draw_facets();

    GLuint texture() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::unique_ptr<qvl_mapfacet>>& facets() const { return facets_; }

private:
    void add_face(const TiXmlElement& face, qvl_iobase& device, int kind);

    std::vector<std::unique_ptr<qvl_mapfacet>> facets_;
    GLuint texture_ = 0;
    int width_ = 0;
    int height_ = 0;
    wxString base_path_;
};
