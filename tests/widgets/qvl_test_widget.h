#pragma once
// Small widgets of the widget tests: a box drawn in its own colour that
// records what the registry and its links tell it, and a fixture that gives
// every test a fresh widget registry (ids start at 0 again).
#include "core/qvl_gldraw.h"
#include "widgets/qvl_widget.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

class qvl_test_widget : public qvl_widget {
public:
    explicit qvl_test_widget(int kind = qvl_kind_button, qvl_color color = {1, 1, 1, 1})
        : kind_(kind), color_(color)
    {
    }

    int get_type() const override { return kind_; }

    void on_mouse(qvl_mouseevent& event) override
    {
        states.push_back(event.state);
        qvl_widget::on_mouse(event);
        if (on_mouse_hook)
            on_mouse_hook(event);
    }
    void on_press() override { ++presses; }
    void on_release() override { ++releases; }
    void on_linked_value(const qvl_linkmessage& message) override { links.push_back(message); }
    void on_idle_timeout() override { ++timeouts; }
    void on_resize(const qvl_floatrect& box) override { resize_requests.push_back(box); }
    void update() override
    {
        ++updates;
        if (on_update_hook)
            on_update_hook();
        qvl_widget::update();
    }
    void draw() override
    {
        gl_set_color(color_);
        qvl_widget::draw();
    }

    using qvl_widget::set_resizable_edges;
    using qvl_widget::set_screen_rect;

    std::vector<int> states;
    int presses = 0;
    int releases = 0;
    int timeouts = 0;
    int updates = 0;
    std::vector<qvl_linkmessage> links;
    std::vector<qvl_floatrect> resize_requests;
    std::function<void(qvl_mouseevent&)> on_mouse_hook;
    std::function<void()> on_update_hook;

private:
    int kind_;
    qvl_color color_;
};

// Link messages as (link id, value, state), for comparing with a list.
using link_record = std::tuple<float, float, float>;

inline std::vector<link_record> records(const std::vector<qvl_linkmessage>& messages)
{
    std::vector<link_record> result;
    for (const qvl_linkmessage& message : messages)
        result.emplace_back(message.link_id, message.value, message.state);
    return result;
}

// The text that a widget operation threw, or "" when it threw nothing.
inline std::string thrown_text(const std::function<void()>& action)
{
    try {
        action();
    } catch (const char* text) {
        return text;
    }
    return "";
}

class qvl_registry_test : public ::testing::Test {
protected:
    // Made before the widgets that derived fixtures hold as members.
    qvl_registry_test() { qvl_widgetregistry::create(); }
    void SetUp() override { qvl_widgetregistry::create(); }
    void TearDown() override { qvl_widgetregistry::destroy(); }

    qvl_widgetregistry& registry() { return *qvl_widgetregistry::instance(); }
};
