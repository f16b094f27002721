#include "media/qvl_clip.h"

qvl_ptr<qvl_widget> qvl_clip::get_effect_param(int, int) const
{
    return qvl_ptr<qvl_widget>();
}

qvl_ptr<qvl_widget> qvl_clip::get_effect_color(int, int) const
{
    return qvl_ptr<qvl_widget>();
}

qvl_ptr<qvl_widget> qvl_clip::get_panel_widget(int) const
{
    return qvl_ptr<qvl_widget>();
}

bool qvl_clip::list_needed_chunks(std::vector<int64_t>&, int)
{
    return false;
}

void qvl_clip::reset_sliders() {}
