#pragma once
// A clip placed in a preload place of the preload bank. Its trigger buttons
// are children named "Add", "Once", "Trigger" and "Flipflop", so that
// commands and receiver addresses find them by name. Preload clips never
// enter the editor's clip pool.
#include "media/qvl_clip.h"

class qvl_preloadclip : public qvl_clip {
public:
    qvl_preloadclip();
    ~qvl_preloadclip() override;

    int get_type() const override { return qvl_kind_preloadclip; }
};
