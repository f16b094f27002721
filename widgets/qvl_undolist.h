#pragma once
// The process-wide undo list: which widget took each undoable step, in
// order. The main window's Undo and Redo walk it and ask the widget of the
// newest entry to step its own history (qvl_undoable) back or forward.
//
// Entries hold qvl_ptr pointers, which empty themselves when their widget is
// destroyed; such entries are skipped. The widgets that have recorded at
// least once are kept by widget id together with a pointer to the widget, so
// a dead widget never counts as seen, not even when a new widget takes over
// its id.
//
// Main thread only.
#include "widgets/qvl_ptr.h"

#include <cstdint>

class qvl_widget;

// Called by every qvl_undoable<T>::push_state. The first record of a widget
// only marks it as seen (its first snapshot is the state to return to);
// later records append an entry. Every record empties the redo list.
void global_undo_record(const qvl_ptr<qvl_widget>& widget);

// The main window's Undo: moves the newest entry to the redo list and steps
// its widget back (qvl_widget::undo). The newest entry of a destroyed widget
// is removed and nothing else changes; nothing happens on an empty list.
void global_undo();

// The main window's Redo: the same with the lists exchanged and
// qvl_widget::redo.
void global_redo();

// While set, qvl_undoable<T>::push_state records nothing.
bool global_undo_suppressed();
void global_undo_set_suppressed(bool suppressed);

// Called when a history dies: the widget that recorded into it under the id
// leaves the seen set. An entry that another live widget holds under the same
// id stays.
void global_undo_forget(uint32_t widget_id, const qvl_widget* widget);
