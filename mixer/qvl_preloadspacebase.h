#pragma once
// One cell of the preload bank: a place that owns a preload clip and the
// button that frames it. An empty place shows its button; a filled one the
// clip's still preview and small controls. A click on the button or the
// clip opens the place (the bank then draws it enlarged and its clip plays),
// the clip's "Close Preview" button closes it.
#include "widgets/qvl_widget.h"

class qvl_preloadbutton;
class qvl_preloadclip;

class qvl_preloadspacebase : public qvl_widget {
public:
    // Link ids of what reports to the place.
    enum place_link { link_button = 0, link_clip = 1, link_close = 2 };

    explicit qvl_preloadspacebase(int number);
    ~qvl_preloadspacebase() override;

    int get_type() const override { return qvl_kind_preloadspace; }
    // The button and the clip take the mouse and report here.
    void on_mouse(qvl_mouseevent&) override {}
    void draw() override;
    // Releases of the button or the clip open the place, of the close button
    // close it.
    void on_linked_value(const qvl_linkmessage& message) override;

    // The bank lays out its grid from these.
    virtual bool is_animated() const { return false; }
    virtual float get_cell_width() const;
    virtual float get_cell_height() const;
    virtual float get_gap_x() const;
    virtual float get_gap_y() const { return get_gap_x(); }
    virtual bool is_opened() const { return opened_; }

    void open();
    void close();

    qvl_preloadbutton& button() const { return *button_; }
    qvl_preloadclip& clip() const { return *clip_; }
    const qvl_ptr<qvl_preloadclip>& clip_pointer() const { return clip_; }

private:
    qvl_ptr<qvl_preloadbutton> button_;
    qvl_ptr<qvl_preloadclip> clip_;
    bool opened_ = false;
};
