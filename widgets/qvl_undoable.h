#pragma once
// A short undo history of snapshots of one object's state, mixed into a
// widget class next to qvl_widget:
//
//     class qvl_pivot : public qvl_widget, public qvl_undoable<wxRealPoint> { ... };
//
// The class copies its state out (get_state) and applies a snapshot
// (set_state); it calls push_state after every change worth undoing, and
// step_back and step_forward from its qvl_widget::undo and qvl_widget::redo,
// which the process-wide undo list (qvl_undolist.h) calls.
//
// The newest snapshot is at the front; the cursor is the index of the
// snapshot in force, and the snapshots in front of it were undone and can be
// redone. While a snapshot is applied nothing is recorded, so a set_state
// that goes through the object's usual setters does not record itself.
#include "widgets/qvl_ptr.h"
#include "widgets/qvl_undolist.h"
#include "widgets/qvl_widget.h"

#include <cstddef>
#include <cstdint>
#include <deque>

template <class T>
class qvl_undoable {
public:
    static constexpr size_t capacity = 10;

    qvl_undoable() = default;
    virtual ~qvl_undoable()
    {
        if (recorder_)
            global_undo_forget(recorder_id_, recorder_);
    }
    qvl_undoable(const qvl_undoable&) = delete;
    qvl_undoable& operator=(const qvl_undoable&) = delete;

    virtual T get_state() = 0;
    virtual void set_state(T state) = 0;
    // Gets every snapshot that leaves the history: the oldest one when a
    // record overflows it, and the undone ones that a record cuts off.
    virtual void discard_state(T) {}

    // Records the current state; the owner is the widget that mixes the
    // history in. Nothing happens while recording is suppressed.
    void push_state(const qvl_ptr<qvl_widget>& owner)
    {
        if (global_undo_suppressed())
            return;
        for (; cursor_ > 0; --cursor_)
            drop_front();
        history_.push_front(get_state());
        if (history_.size() > capacity) {
            discard_state(history_.back());
            history_.pop_back();
        }
        if (owner) {
            recorder_ = owner.get();
            recorder_id_ = owner->get_id();
        }
        global_undo_record(owner);
    }

    // One step toward the oldest snapshot; at the oldest, applies it again.
    void step_back()
    {
        if (static_cast<size_t>(cursor_) + 1 < history_.size())
            ++cursor_;
        apply_cursor();
    }

    // One step toward the newest snapshot; at the newest, applies it again.
    void step_forward()
    {
        if (cursor_ > 0)
            --cursor_;
        apply_cursor();
    }

    // How many snapshots the history holds.
    size_t history_size() const { return history_.size(); }

private:
    void drop_front()
    {
        discard_state(history_.front());
        history_.pop_front();
    }

    void apply_cursor()
    {
        if (static_cast<size_t>(cursor_) >= history_.size())
            return;
        const bool suppressed = global_undo_suppressed();
        global_undo_set_suppressed(true);
        try {
            set_state(history_[static_cast<size_t>(cursor_)]);
        } catch (...) {
            global_undo_set_suppressed(suppressed);
            throw;
        }
        global_undo_set_suppressed(suppressed);
    }

    std::deque<T> history_;
    int64_t cursor_ = 0;
    // The widget that recorded last, never dereferenced: the undo list
    // forgets it by id when the history dies.
    const qvl_widget* recorder_ = nullptr;
    uint32_t recorder_id_ = 0;
};
