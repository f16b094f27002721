#pragma once
// The first page of the dome projection correction wizard: the folder of
// the calibration tool's exported pictures. Leaving it forward counts the
// projectors (the pictures "warpmap_0.png", "warpmap_1.png", ... without a
// gap) and takes the tile size from the first one. Main thread only.
#include "keystone/wxFolderPage.h"

class qvl_keystone2DomeProFolderPage : public wxFolderPage {
public:
    // More projectors than this are not laid out.
    static constexpr unsigned most_projectors = 64;

    qvl_keystone2DomeProFolderPage(wxWizard* parent, const wxString& prompt);

    // True when the folder holds "warpmap_0.png" as a picture; otherwise a
    // message says what is wrong and the wizard stays.
    bool TransferDataFromWindow() override;

    unsigned warpmap_count() const { return count; }
    int tile_width() const { return width; }
    int tile_height() const { return height; }

private:
    bool refuse(const wxString& message);

    unsigned count = 0;
    int width = 0;
    int height = 0;
};
