#pragma once
// The button that frames a preload place: the place draws it alone while
// its clip is empty, and a file dropped on it goes to the place's clip, its
// command receiver and parent.
#include "widgets/qvl_button.h"

class qvl_preloadbutton : public qvl_button {
public:
    int get_type() const override { return qvl_kind_preloadbutton; }
};
