#include "widgets/qvl_widgetregistry.h"

#include "core/qvl_attrib_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_matrix_guard.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_mouseevent.h"
#include "widgets/qvl_strongptr.h"
#include "widgets/qvl_widget.h"

#include <GL/glew.h>

#include <algorithm>

namespace {

const float draw_depth = -50.0f;
const float draw_depth_step = 0.2f;
// The depth of what is drawn on top: nearer than every widget of the pass.
const float on_top_depth = 90.0f;
const int depth_translation = 14;

// Logs the exception being handled: a thrown text with the line of the
// handler, anything else by the line alone.
void log_widget_exception(int line)
{
    try {
        throw;
    } catch (const char* text) {
        QVL_INFO(wxString::Format(" qvl_widgetregistry %d %s", line, text));
    } catch (...) {
        QVL_INFO(wxString::Format("exception at qvl_widgetreg %d", line));
    }
}

int clamp_to(int value, int64_t limit)
{
    return std::clamp(value, 0, static_cast<int>(limit));
}

} // namespace

qvl_widgetregistry& qvl_widgetregistry::create()
{
    if (!instance_)
        instance_ = new qvl_widgetregistry;
    return *instance_;
}

void qvl_widgetregistry::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

qvl_widgetregistry::~qvl_widgetregistry()
{
    clear();
    release_remaining_owners();
}

void qvl_widgetregistry::clear()
{
    captured_.release();
    hover_.release();
    while (!draw_list_.empty()) {
        qvl_widget* last = draw_list_.back().get();
        if (last)
            delete last; // unregistering takes it off the list
        else
            draw_list_.pop_back();
    }
    delete_queued();
}

// Widgets that no top-level widget owns stay with their owners; they only
// lose the registry, and every pointer to them is emptied.
void qvl_widgetregistry::release_remaining_owners()
{
    for (auto& [id, entry] : ids_)
        entry.owner->release();
    ids_.clear();
    widgets_.clear();
}

// ---- Registration ----

uint32_t qvl_widgetregistry::register_widget(qvl_widget* widget)
{
    uint32_t id = static_cast<uint32_t>(ids_.size());
    if (!free_ids_.empty()) {
        id = free_ids_.back();
        free_ids_.pop_back();
    }
    id_entry& entry = ids_[id];
    entry.owner = std::make_unique<qvl_strongptr>(widget);
    entry.last_state = 3;
    widgets_[widget] = id;
    return id;
}

void qvl_widgetregistry::unregister_widget(qvl_widget* widget)
{
    if (captured_.get() == widget)
        captured_.release();
    if (hover_.get() == widget)
        hover_.release();
    const auto known = widgets_.find(widget);
    if (known == widgets_.end())
        return;
    const uint32_t id = known->second;
    const auto drawn = std::find_if(draw_list_.begin(), draw_list_.end(),
                                    [widget](const qvl_ptr<qvl_widget>& p) { return p.get() == widget; });
    if (drawn != draw_list_.end())
        draw_list_.erase(drawn);
    const auto updated = update_entry_of(id);
    if (updated != update_set_.end() && updated->first == id) {
        update_set_.erase(updated);
        ++update_set_removals_;
    }
    const auto entry = ids_.find(id);
    entry->second.owner->release();
    ids_.erase(entry);
    widgets_.erase(known);
    free_ids_.push_back(id);
    idle_timers_.forget(id);
    forget_loaded(id);
    hit_list().forget(static_cast<int32_t>(id));
}

// ---- Lookups ----

qvl_ptr<qvl_widget> qvl_widgetregistry::get_by_id(uint32_t id) const
{
    qvl_widget* widget = find_widget(id);
    if (!widget)
        throw "access non-existing widget";
    return qvl_ptr<qvl_widget>(widget);
}

qvl_widget* qvl_widgetregistry::find_widget(uint32_t id) const
{
    const auto entry = ids_.find(id);
    return entry == ids_.end() ? nullptr : entry->second.owner->object();
}

void qvl_widgetregistry::add_loaded(const qvl_widget& widget, int64_t file_id, int64_t load_offset)
{
    const load_key key{load_offset, file_id};
    load_table_[key] = widget.get_id();
    loaded_keys_[widget.get_id()].push_back(key);
}

qvl_ptr<qvl_widget> qvl_widgetregistry::find_loaded(int64_t file_id, int64_t load_offset) const
{
    const auto entry = load_table_.find({load_offset, file_id});
    if (entry == load_table_.end())
        return qvl_ptr<qvl_widget>();
    return qvl_ptr<qvl_widget>(find_widget(entry->second));
}

void qvl_widgetregistry::forget_loaded(uint32_t id)
{
    const auto keys = loaded_keys_.find(id);
    if (keys == loaded_keys_.end())
        return;
    for (const load_key& key : keys->second) {
        // A later load may have entered another widget under the same key.
        const auto entry = load_table_.find(key);
        if (entry != load_table_.end() && entry->second == id)
            load_table_.erase(entry);
    }
    loaded_keys_.erase(keys);
}

void qvl_widgetregistry::set_name(const qvl_ptr<qvl_widget>& widget, const wxString& name)
{
    names_[name] = widget;
}

qvl_ptr<qvl_widget> qvl_widgetregistry::find_by_name(const wxString& name) const
{
    const auto entry = names_.find(name);
    return entry == names_.end() ? qvl_ptr<qvl_widget>() : entry->second;
}

qvl_ptr<qvl_widget> qvl_widgetregistry::get_top_level(size_t i) const
{
    return i < draw_list_.size() ? draw_list_[i] : qvl_ptr<qvl_widget>();
}

// ---- Lists ----

void qvl_widgetregistry::bring_to_front(const qvl_ptr<qvl_widget>& widget)
{
    const auto drawn = std::find(draw_list_.begin(), draw_list_.end(), widget);
    if (drawn != draw_list_.end())
        draw_list_.erase(drawn);
    draw_list_.push_back(widget);
}

std::vector<qvl_widgetregistry::update_entry>::iterator qvl_widgetregistry::update_entry_of(uint32_t id)
{
    return std::lower_bound(update_set_.begin(), update_set_.end(), id,
                            [](const update_entry& entry, uint32_t key) { return entry.first < key; });
}

void qvl_widgetregistry::add_to_update_set(qvl_widget& widget)
{
    const uint32_t id = widget.get_id();
    const auto place = update_entry_of(id);
    if (place == update_set_.end() || place->first != id)
        update_set_.insert(place, {id, &widget});
}

bool qvl_widgetregistry::in_update_set(const qvl_widget& widget) const
{
    const uint32_t id = widget.get_id();
    return std::binary_search(update_set_.begin(), update_set_.end(), update_entry{id, nullptr},
                              [](const update_entry& a, const update_entry& b) { return a.first < b.first; });
}

void qvl_widgetregistry::queue_delete(const qvl_ptr<qvl_widget>& widget)
{
    deletion_queue_.push_back(widget);
}

void qvl_widgetregistry::give_back(const qvl_ptr<qvl_widget>& widget)
{
    qvl_widgetregistry* registry = instance();
    if (widget && registry)
        registry->queue_delete(widget);
}

// ---- Frame pass ----

void qvl_widgetregistry::run_idle_timers()
{
    try {
        idle_timers_.run(global_clock, *this);
    } catch (...) {
        log_widget_exception(__LINE__);
    }
}

void qvl_widgetregistry::update_and_draw()
{
    delete_queued();
    update_widgets();
    draw_widgets();
}

void qvl_widgetregistry::delete_queued()
{
    while (!deletion_queue_.empty()) {
        qvl_widget* doomed = deletion_queue_.back().get();
        deletion_queue_.pop_back();
        delete doomed; // may queue further widgets
    }
}

// Whether the widget of a walk's entry is still registered under its id and
// still in the set.
bool qvl_widgetregistry::still_updated(const update_entry& entry)
{
    const auto current = update_entry_of(entry.first);
    return current != update_set_.end() && *current == entry && find_widget(entry.first) == entry.second;
}

// A widget that an update destroys or creates does not disturb the walk: it
// runs over the set as the pass began, and once a widget has left the set
// it looks each later one up again.
void qvl_widgetregistry::update_widgets()
{
    const std::vector<update_entry> walk(update_set_);
    const uint64_t removals = update_set_removals_;
    for (const update_entry& entry : walk) {
        if (update_set_removals_ != removals && !still_updated(entry))
            continue;
        try {
            entry.second->update();
        } catch (...) {
            log_widget_exception(__LINE__);
        }
    }
}

// The pass moves the model-view, whichever matrix its caller left current,
// and leaves every matrix and the mode as it found them. Each top-level
// widget starts from the pass's model-view, one step nearer than the one
// before, whatever the widgets before it did to the matrices.
void qvl_widgetregistry::draw_widgets()
{
    const qvl_matrix_guard pass;
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, draw_depth);
    save_frame_matrices();
    drawing_pass_ = true;
    for (size_t i = 0; i < draw_list_.size(); ++i) {
        glTranslatef(0, 0, draw_depth_step);
        try {
            qvl_attrib_guard attributes;
            qvl_matrix_guard matrices;
            get_top_level(i)->draw();
        } catch (...) {
            log_widget_exception(__LINE__);
        }
    }
    drawing_pass_ = false;
    draw_top_layer();
}

void qvl_widgetregistry::draw_on_top(std::function<void()> drawing)
{
    if (!drawing_pass_) {
        drawing();
        return;
    }
    on_top_entry entry;
    glGetFloatv(GL_MODELVIEW_MATRIX, entry.model_view.data());
    entry.model_view[depth_translation] = on_top_depth;
    entry.drawing = std::move(drawing);
    on_top_.push_back(std::move(entry));
}

// In the order they were asked for, without the clipping of their owners.
void qvl_widgetregistry::draw_top_layer()
{
    std::vector<on_top_entry> entries;
    entries.swap(on_top_);
    for (const on_top_entry& entry : entries) {
        try {
            qvl_attrib_guard attributes;
            qvl_matrix_guard matrices;
            glDisable(GL_SCISSOR_TEST);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(entry.model_view.data());
            entry.drawing();
        } catch (...) {
            log_widget_exception(__LINE__);
        }
    }
}

// ---- Mouse ----

qvl_widget* qvl_widgetregistry::widget_of_hit(int id) const
{
    return id < 0 ? nullptr : find_widget(static_cast<uint32_t>(id));
}

void qvl_widgetregistry::update_hover(const std::deque<int>& hits)
{
    const bool behind = kind_moves_with_pointer(captured_->get_type());
    qvl_widget* hover = nullptr;
    if (hits.size() == 1 && !behind)
        hover = widget_of_hit(hits[0]);
    else if (hits.size() >= 2)
        hover = widget_of_hit(behind ? hits[1] : hits[0]);
    if (hover == captured_.get())
        hover = nullptr;
    hover_ = qvl_ptr<qvl_widget>(hover);
}

void qvl_widgetregistry::dispatch_mouse(int button, int state, int x, int y)
{
    x = clamp_to(x, canvas_width);
    y = static_cast<int>(canvas_height) - clamp_to(y, canvas_height);
    const std::deque<int> hits = hit_test(static_cast<float>(x), static_cast<float>(y));
    qvl_ptr<qvl_widget> target(hits.empty() ? nullptr : widget_of_hit(hits.front()));
    if (captured_) {
        target = captured_;
        update_hover(hits);
    }
    if (!target)
        return;
    if (state == 1)
        captured_.release();
    else if (state == 0 || state == -1)
        captured_ = target;
    const qvl_floatrect rect = target->get_screen_rect();
    qvl_mouseevent event{static_cast<int32_t>(canvas_width), static_cast<int32_t>(canvas_height), x, y,
                         rect.x1, rect.y1, rect.x2, rect.y2, state, button};
    notify_mouse(target, event);
}

// Widgets made or destroyed by a widget's handling do not disturb the walk:
// it goes on from the next id above the last one visited.
void qvl_widgetregistry::notify_mouse(const qvl_ptr<qvl_widget>& target, qvl_mouseevent& event)
{
    const int32_t state = event.state;
    const qvl_widget* target_widget = target.get();
    for (auto entry = ids_.begin(); entry != ids_.end();) {
        const uint32_t id = entry->first;
        try {
            notify_one(id, entry->second.owner->object(), target_widget, state, event);
        } catch (...) {
            log_widget_exception(__LINE__);
        }
        entry = ids_.upper_bound(id);
    }
}

// A widget may destroy itself in any of its handlers: the pointer empties
// then, and it gets no further call.
void qvl_widgetregistry::notify_one(uint32_t id, qvl_widget* widget, const qvl_widget* target,
                                    int32_t state, qvl_mouseevent& event)
{
    const qvl_ptr<qvl_widget> alive(widget);
    if (widget == target) {
        event.state = state;
        if (state == 0)
            widget->on_press();
        if (!alive)
            return;
        widget->on_mouse(event);
        if (alive && event.state == 1)
            widget->on_release();
    } else if (state == 0) {
        event.state = 5;
        widget->on_mouse(event);
    } else {
        if (ids_.at(id).last_state == 3)
            return;
        event.state = 3;
        widget->on_mouse(event);
    }
    if (alive)
        ids_.at(id).last_state = event.state;
}
