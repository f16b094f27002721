#pragma once
// A panel with tabs: each page has a title, a tab button in the row at the
// panel's top and a draw callback of its owner that draws the page's body.
// A release on a tab makes its page the active one; every message the
// panel hears (tabs, resizer) then goes on to the panel's own link target
// under the panel's link id. Main thread only.
#include "core/qvl_gldraw.h"
#include "widgets/qvl_panel.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <GL/glew.h>
#include <wx/string.h>

#include <cstddef>
#include <vector>

template <class T>
class qvl_notebookpanel : public qvl_panel {
public:
    using draw_callback = void (T::*)();

    struct page {
        wxString title;
        T* owner = nullptr;
        draw_callback draw = nullptr;
        int user_value = 0;
        qvl_ptr<qvl_textbutton> tab;
    };

    static constexpr float tab_height = 0.8f;
    static constexpr float tab_width = 4.2f;

    ~qvl_notebookpanel() override
    {
        for (page& p : pages)
            qvl_widgetregistry::give_back(p.tab);
    }

    // Appends a page; page 0 becomes the active one.
    void add_page(const wxString& title, T* owner, draw_callback callback, int user_value)
    {
        set_page(pages.size(), title, owner, callback, user_value);
        active = 0;
    }

    // Replaces the page at the index, or appends one when the index is not
    // below the page count.
    void set_page(size_t index, const wxString& title, T* owner, draw_callback callback, int user_value)
    {
        page made{title, owner, callback, user_value, qvl_ptr<qvl_textbutton>(new qvl_textbutton)};
        if (index < pages.size()) {
            qvl_widgetregistry::give_back(pages[index].tab);
            pages[index] = made;
        } else {
            index = pages.size();
            pages.push_back(made);
        }
        made.tab->set_bbox(0, 0, tab_width, tab_height);
        made.tab->set_text(title);
        made.tab->link_to(qvl_ptr<qvl_widget>(this), static_cast<int>(index));
    }

    // Removes the page and its tab; the first page becomes active when the
    // active one goes.
    void remove_page(size_t index)
    {
        if (index >= pages.size())
            return;
        qvl_widgetregistry::give_back(pages[index].tab);
        pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(index));
        if (active >= static_cast<int>(pages.size()))
            active = pages.empty() ? -1 : 0;
    }

    size_t page_count() const { return pages.size(); }
    const page& page_at(size_t index) const { return pages.at(index); }
    int active_page() const { return active; }
    void set_active_page(int index)
    {
        if (index >= 0 && index < static_cast<int>(pages.size()))
            active = index;
    }

    // The panel; in front of it the tab row, the page body and the active
    // page's callback, with the origin at the body's top left corner.
    void draw() override
    {
        qvl_panel::draw();
        if (pages.empty())
            return;
        glPushMatrix();
        glTranslatef(0, 0, body_depth);
        float x = box_.x1 + tab_inset;
        const float tab_y = box_.y2 - tab_height - body_gap;
        for (size_t i = 0; i < pages.size(); ++i) {
            glPushMatrix();
            glTranslatef(x, tab_y, 0);
            gl_set_color(static_cast<int>(i) == active ? ui_palette[8] : ui_palette[4]);
            pages[i].tab->draw_framed();
            glPopMatrix();
            x += pages[i].tab->get_width() + tab_inset;
        }
        glTranslatef(0, 0, body_depth);
        gl_set_color(ui_palette[6]);
        glRectf(box_.x1 + body_inset, box_.y1 + body_inset, box_.x2 - body_inset, tab_y - body_inset);
        if (active >= 0) {
            const page& shown = pages[static_cast<size_t>(active)];
            glTranslatef(box_.x1 + body_origin_x, box_.y2 - tab_height - body_origin_y, body_depth);
            if (shown.owner && shown.draw)
                (shown.owner->*shown.draw)();
        }
        glPopMatrix();
    }

    void on_linked_value(const qvl_linkmessage& message) override
    {
        qvl_panel::on_linked_value(message);
        const int index = static_cast<int>(message.link_id);
        if (static_cast<int>(message.state) == qvl_mouse::release && index >= 0 &&
            index < static_cast<int>(pages.size()))
            active = index;
        if (const qvl_ptr<qvl_widget>& target = get_link_target())
            target->on_linked_value({static_cast<float>(get_link_id()), message.value, message.state});
    }

private:
    static constexpr float body_depth = 0.02f;
    static constexpr float tab_inset = 0.1f;
    static constexpr float body_gap = 0.25f;
    static constexpr float body_inset = 0.125f;
    static constexpr float body_origin_x = 0.25f;
    static constexpr float body_origin_y = 0.5f;

        std::vector<page> pages;
    int active = -1;
};
