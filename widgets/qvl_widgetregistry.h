#pragma once
// The single owner of every widget: issues widget ids, holds each widget's
// owning reference, keeps the top-level draw list, the widgets updated every
// frame, the registry names, the ids that loaded documents gave their widgets
// and the widgets queued for deletion; runs the per-frame pass and dispatches
// the main canvas's mouse events to every widget.
//
// Main thread only.
#include "widgets/qvl_idletimers.h"
#include "widgets/qvl_ptr.h"

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class qvl_strongptr;
class qvl_widget;
struct qvl_mouseevent;

class qvl_widgetregistry {
public:
    // The one registry; the object graph creates it at start-up and destroys
    // it at teardown. Without a registry widgets register nowhere and their
    // calls that would enter them somewhere do nothing.
    static qvl_widgetregistry& create();
    static void destroy();
    // None before create and after destroy.
    static qvl_widgetregistry* instance() { return instance_; }

    qvl_widgetregistry(const qvl_widgetregistry&) = delete;
    qvl_widgetregistry& operator=(const qvl_widgetregistry&) = delete;

    // Ends capture and hover, then deletes the top-level widgets from the
    // last to the first and the widgets queued for deletion.
    void clear();

    // Called by the widget constructor and destructor. A widget made while
    // another holds the mouse (a press that rebuilds a panel) leaves the
    // hold as it is: the pressed widget keeps the mouse until the release.
    uint32_t register_widget(qvl_widget* widget);
    void unregister_widget(qvl_widget* widget);

    // Throws "access non-existing widget" for an id that is not registered.
    qvl_ptr<qvl_widget> get_by_id(uint32_t id) const;
    // The registered widget of the id, or none.
    qvl_widget* find_widget(uint32_t id) const;
    size_t widget_count() const { return ids_.size(); }

    // Document loads: every load takes its own offset, under which the ids
    // that the document gives its widgets are entered. Entries of a widget go
    // when it unregisters.
    int64_t new_load_offset() { return ++last_load_offset_; }
    void add_loaded(const qvl_widget& widget, int64_t file_id, int64_t load_offset);
    qvl_ptr<qvl_widget> find_loaded(int64_t file_id, int64_t load_offset) const;

    // Exact, case-sensitive registry names; a later entry of a name replaces
    // the earlier one.
    void set_name(const qvl_ptr<qvl_widget>& widget, const wxString& name);
    qvl_ptr<qvl_widget> find_by_name(const wxString& name) const;

    // The draw list: top-level widgets, drawn in list order, later in front.
    qvl_ptr<qvl_widget> get_top_level(size_t i) const;
    size_t top_level_count() const { return draw_list_.size(); }
    // Moves the widget to the end of the draw list (appends it when absent).
    void bring_to_front(const qvl_ptr<qvl_widget>& widget);

    // Widgets whose update runs every frame.
    void add_to_update_set(qvl_widget& widget);
    bool in_update_set(const qvl_widget& widget) const;

    // Deleted at the start of the next frame pass.
    void queue_delete(const qvl_ptr<qvl_widget>& widget);
    // Queued for deletion in the running registry, if there is one (a null
    // widget is left alone).
    static void give_back(const qvl_ptr<qvl_widget>& widget);

    // The widget that holds the mouse from a press or drag to the release, and
    // while it does, the widget under the pointer other than it.
    const qvl_ptr<qvl_widget>& captured() const { return captured_; }
    const qvl_ptr<qvl_widget>& hover() const { return hover_; }
    // No widget holds the mouse any more (a pop-up menu takes it).
    void release_capture() { captured_.release(); }

    qvl_idletimers& idle_timers() { return idle_timers_; }
    void run_idle_timers();

    // The frame pass: deferred deletions, updates, drawing of the top-level
    // widgets. A widget that throws is logged and the pass goes on.
    void update_and_draw();
    void delete_queued();
    void update_widgets();
    void draw_widgets();
    // The drawing runs once the pass has drawn every top-level widget, with
    // the model-view as it is now but nearest to the viewer: it covers every
    // widget and records the rectangles that take the pointer over theirs
    // (an open drop-down list). Outside the pass it runs at once.
    void draw_on_top(std::function<void()> drawing);

    // A mouse event of the main canvas: button 0 left, 1 middle, 2 right, -1
    // for moves and drags; x, y in canvas pixels from the top left.
    void dispatch_mouse(int button, int state, int x, int y);
    // Gives the event to every registered widget in id order, with the state
    // code each one is due.
    void notify_mouse(const qvl_ptr<qvl_widget>& target, qvl_mouseevent& event);

private:
    struct id_entry {
        std::unique_ptr<qvl_strongptr> owner;
        int32_t last_state = 3;
    };
    using load_key = std::pair<int64_t, int64_t>; // load offset, file id
    // A widget of the update set under its id; the set is kept in id order.
    using update_entry = std::pair<uint32_t, qvl_widget*>;

    qvl_widgetregistry() = default;
    ~qvl_widgetregistry();

    qvl_widget* widget_of_hit(int id) const;
    void update_hover(const std::deque<int>& hits);
    void notify_one(uint32_t id, qvl_widget* widget, const qvl_widget* target, int32_t state,
                    qvl_mouseevent& event);
    void forget_loaded(uint32_t id);
    std::vector<update_entry>::iterator update_entry_of(uint32_t id);
    bool still_updated(const update_entry& entry);
    void release_remaining_owners();
    void draw_top_layer();

    static inline qvl_widgetregistry* instance_ = nullptr;

    qvl_ptr<qvl_widget> captured_;
    qvl_ptr<qvl_widget> hover_;
    std::map<uint32_t, id_entry> ids_;
    std::unordered_map<const qvl_widget*, uint32_t> widgets_;
    std::vector<uint32_t> free_ids_;
    // The frame pass walks it without a lookup per widget: only a widget
    // leaving the set during the walk (counted here) makes the walk check
    // each later entry.
    std::vector<update_entry> update_set_;
    uint64_t update_set_removals_ = 0;
    std::vector<qvl_ptr<qvl_widget>> draw_list_;
    struct on_top_entry {
        std::array<float, 16> model_view;
        std::function<void()> drawing;
    };
    std::vector<on_top_entry> on_top_;
    bool drawing_pass_ = false;
    std::map<load_key, uint32_t> load_table_;
    std::unordered_map<uint32_t, std::vector<load_key>> loaded_keys_;
    std::vector<qvl_ptr<qvl_widget>> deletion_queue_;
    std::map<wxString, qvl_ptr<qvl_widget>> names_;
    qvl_idletimers idle_timers_;
    int64_t last_load_offset_ = 0;
};
