#pragma once
// Tests of the media layer: an OpenGL context, a temporary resources folder
// with its settings, a temporary media folder and a media manager.
#include "tests/support/qvl_gl_test.h"

#include "core/qvl_settings.h"
#include "media/qvl_mediamanager.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"

#include <memory>
#include <string>
#include <vector>

// The B, G, R, A bytes of the rectangle (0, 0, width, height) of a texture,
// rows from the bottom; none when the texture is smaller.
std::vector<unsigned char> texture_bgra(GLuint texture, int width, int height);

class qvl_media_test : public qvl_gl_test {
protected:
    qvl_media_test();
    ~qvl_media_test() override;

    // A path below the temporary media folder.
    wxString media_path(const std::string& relative) const;
    // Registers a medium of the test with the manager under its file name
    // after opening it there; returns it.
    template <class T>
    T* add_medium(std::unique_ptr<T> medium, const std::string& relative)
    {
        T* raw = medium.get();
        const wxString name = media_path(relative);
        raw->open(name);
        manager->register_medium(name, std::move(medium));
        return raw;
    }

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_recorded_log log;
    std::string media_folder;
    std::unique_ptr<qvl_mediamanager> manager;
};
