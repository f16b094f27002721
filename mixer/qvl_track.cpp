#include "mixer/qvl_track.h"

#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "widgets/qvl_widgetregistry.h"

#include <algorithm>

qvl_track::qvl_track() : slots_(static_cast<size_t>(slot_count()))
{
}

qvl_track::~qvl_track()
{
    for (int slot = 0; slot < slot_count(); ++slot)
        delete_layer_at(slot);
}

qvl_ptr<qvl_layer> qvl_track::layer_at(int i) const
{
    if (i < 0 || i >= slot_count())
        return qvl_ptr<qvl_layer>();
    return slots_[static_cast<size_t>(i)];
}

qvl_ptr<qvl_layer> qvl_track::active_layer() const
{
    return layer_at(active_layer_);
}

void qvl_track::set_active_layer(int slot)
{
    active_layer_ = layer_at(slot) ? slot : no_slot;
}

qvl_ptr<qvl_layer> qvl_track::add_layer(const qvl_ptr<qvl_clip>& clip, int slot)
{
    if (slot == no_slot) {
        slot = first_free_slot();
        if (slot == no_slot)
            return qvl_ptr<qvl_layer>();
    } else {
        slot = std::clamp(slot, 0, slot_count() - 1);
        delete_layer_at(slot);
    }
    qvl_ptr<qvl_layer> layer(new qvl_layer);
    slots_[static_cast<size_t>(slot)] = layer;
    layer->set_clip(clip);
    set_active_layer(slot);
    return layer;
}

// The layer goes through the registry's deletion queue, as it may be deleted
// from inside its own handling.
bool qvl_track::delete_layer_at(int slot)
{
    if (slot < 0 || slot >= slot_count())
        return false;
    qvl_ptr<qvl_layer>& layer = slots_[static_cast<size_t>(slot)];
    if (layer)
        qvl_widgetregistry::instance()->queue_delete(layer); // a layer lives only with the registry
    layer.release();
    return true;
}

int qvl_track::first_free_slot() const
{
    for (int i = 0; i < slot_count(); ++i) {
        if (!slots_[static_cast<size_t>(i)])
            return i;
    }
    return no_slot;
}
