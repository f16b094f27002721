#include "media/qvl_clip.h"

#include "media/qvl_cached_media.h"
#include "media/qvl_texturepool.h"

#include <algorithm>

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

void qvl_clip::set_media(qvl_cached_media* media)
{
    media_ = media;
}

void qvl_clip::update_and_render()
{
    output_texture_ = black_texture;
    if (media_)
        media_->get_texture(output_texture_, this, 0);
}

int qvl_clip::set_used_by_layer(const qvl_ptr<qvl_layer>& layer, bool add)
{
    if (add)
        layers_.insert(layer);
    else
        layers_.erase(layer);
    return static_cast<int>(layers_.size());
}

bool qvl_clip::is_used_by(const qvl_layer* layer) const
{
    return std::any_of(layers_.begin(), layers_.end(),
                       [layer](const qvl_ptr<qvl_layer>& l) { return l.get() == layer; });
}

bool qvl_clip::list_needed_chunks(std::vector<int64_t>&, int)
{
    return false;
}

void qvl_clip::reset_sliders() {}
