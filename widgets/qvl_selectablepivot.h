#pragma once
// A pivot with a selection per class T (the class that derives from it):
// selecting replaces the selection unless Shift is held, and after every
// change the drag set of all pivots becomes the selection of T.
#include "widgets/qvl_pivot.h"

#include <wx/utils.h>

#include <set>
#include <vector>

template <class T>
class qvl_selectablepivot : public qvl_pivot {
public:
    // The whole selection of T goes, not only this one.
    ~qvl_selectablepivot() override { selection().clear(); }

    static bool is_selected(T* pivot) { return selection().count(pivot) != 0; }

    static std::vector<qvl_ptr<T>> get_selected()
    {
        std::vector<qvl_ptr<T>> result;
        for (T* pivot : selection())
            result.emplace_back(pivot);
        return result;
    }

    // Nothing while Shift is held.
    static void deselect_all()
    {
        if (!wxGetKeyState(WXK_SHIFT))
            selection().clear();
    }

    static void select_list(const std::vector<qvl_ptr<T>>& pivots)
    {
        deselect_all();
        for (const qvl_ptr<T>& pivot : pivots)
            selection().insert(pivot.get());
        set_drag_set();
    }

    static void select(T* pivot)
    {
        if (!is_selected(pivot) && !wxGetKeyState(WXK_SHIFT))
            selection().clear();
        selection().insert(pivot);
        select_list(get_selected());
    }

    // This one alone, whether Shift is held or not.
    static void select_alone(T* pivot)
    {
        selection().clear();
        selection().insert(pivot);
        set_drag_set();
    }

    static void deselect(T* pivot)
    {
        selection().erase(pivot);
        select_list(get_selected());
    }

    static void set_drag_set()
    {
        drag_set().clear();
        for (T* pivot : selection())
            drag_set().insert(pivot);
    }

private:
    static std::set<T*>& selection()
    {
        static std::set<T*> pivots;
        return pivots;
    }
};
