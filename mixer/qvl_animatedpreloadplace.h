#pragma once
// A preload place whose button slides open and shut under a picture button:
// a click on the picture button starts the slide, and while the button has a
// height the place's clip shows inside it. Opened, the button and the clip
// are drawn at fixed pixel places at the left of the main canvas.
#include "mixer/qvl_preloadspacebase.h"
#include "widgets/qvl_rect_transition.h"

class qvl_mousesensitive_texture_button;

class qvl_animatedpreloadplace : public qvl_preloadspacebase {
public:
    // The link id of the picture button.
    static constexpr int link_picture = 3;

    // The pictures "skin/recast/videoA.jpg", ...B.jpg and ...C.jpg below the
    // resources folder.
    explicit qvl_animatedpreloadplace(int number);
    // The pictures prefix + "A.jpg", "B.jpg" and "C.jpg".
    qvl_animatedpreloadplace(int number, const wxString& picture_prefix);
    ~qvl_animatedpreloadplace() override;

    // As the plain place; a release of the picture button reverses the
    // slide once it has come to an end.
    void on_linked_value(const qvl_linkmessage& message) override;
    void draw() override;

    bool is_animated() const override { return true; }
    float get_cell_width() const override;
    float get_cell_height() const override;
    float get_gap_x() const override { return 0; }
    float get_gap_y() const override { return 0; }

    const rect_transition& slide() const { return slide_; }
    qvl_mousesensitive_texture_button& picture_button() const { return *picture_button_; }

private:
    void draw_opened_at_pixels();
    void draw_closed();

    rect_transition slide_;
    qvl_ptr<qvl_mousesensitive_texture_button> picture_button_;
};
