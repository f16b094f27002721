#pragma once
// The audio and beat panel: a top-level widget at the bottom of the editor
// with the hint label that names the widget under the pointer, and the
// deletion area onto which dragged items are dropped. One instance at most;
// instance() is none until the object graph builds it.
#include "widgets/qvl_widget.h"

class qvl_linksunten : public qvl_widget {
public:
    qvl_linksunten();
    ~qvl_linksunten() override;

    static qvl_linksunten* instance() { return instance_; }

    int get_type() const override { return qvl_kind_linksunten; }

    // Shows "[ " + text + " ]" in the hint label; every widget calls it on
    // each pointer move.
    void set_hint_text(const wxString& text) { hint_text_ = "[ " + text + " ]"; }
    const wxString& hint_text() const { return hint_text_; }

private:
    static inline qvl_linksunten* instance_ = nullptr;

    wxString hint_text_;
};
