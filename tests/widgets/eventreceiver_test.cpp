/*
 * Tests how mouse events are handed to registered receivers before a window handles them. A
 * receiver is in the registry from its construction until it is destroyed or leaves, and dispatch
 * hands out separate copies in address order. The window fixture's handler calls
 * dispatch_to_receivers and then logs the event for itself, so the tests can compare two logs:
 * received, written by the receivers, and canvas_seen, written by the window.
 */
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_eventreceiver.h"
#include "widgets/qvl_widget_services.h"

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using mouse_registry = qvl_receiver_registry<wxMouseEvent>;

// The two pointers serve to compare addresses and must not be followed: the copy is gone once the
// receiver returns.
struct delivery {
    const void* receiver;
    const wxMouseEvent* copy;
    wxEventType type;
    int rotation;
};

// Records every copy it gets; can change its copy or run an action on it.
class recording_receiver : public qvl_eventreceiver<wxMouseEvent> {
public:
    explicit recording_receiver(std::vector<delivery>& log) : log_(log) {}

    void receive(wxMouseEvent event) override
    {
        // Logged before the copy is changed, so the record shows what arrived. The action runs
        // last, as it may destroy or create other receivers.
        log_.push_back({this, &event, event.GetEventType(), event.GetWheelRotation()});
        event.m_wheelRotation = 0; // touches this copy only
        event.Skip(false);
        if (on_receive)
            on_receive();
    }

    // Empty by default, in which case receive just records.
    std::function<void()> on_receive;

private:
    std::vector<delivery>& log_;
};

wxMouseEvent wheel_event(int rotation)
{
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_x = 10;
    event.m_y = 20;
    return event;
}

// A window that, like the main canvas, hands every mouse event to the
// receivers first and then handles it itself. The test holds the use of the
// registry that the object graph holds in the program.
class receivers_in_a_window : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvl_test_gui();
        frame_ = new wxFrame(nullptr, wxID_ANY, "receivers", wxPoint(40, 40), wxSize(200, 150));
        panel_ = new wxPanel(frame_);
        panel_->Bind(wxEVT_MOUSEWHEEL, &receivers_in_a_window::on_mouse, this);
        panel_->Bind(wxEVT_LEFT_DOWN, &receivers_in_a_window::on_mouse, this);
        panel_->Bind(wxEVT_LEFT_UP, &receivers_in_a_window::on_mouse, this);
        frame_->Show();
        qvl_run_events(50);
    }

    void TearDown() override
    {
        frame_->Destroy();
        // wxWidgets deletes a destroyed top-level window later, while events run. The panel's
        // handlers are bound to this fixture, so the window has to be gone before the fixture is.
        qvl_run_events(10);
    }

    void on_mouse(wxMouseEvent& event)
    {
        // Receivers come first. The address logged afterwards is that of the original event, which
        // a receiver's copy must not share.
        dispatch_to_receivers(event);
        canvas_seen.push_back({nullptr, &event, event.GetEventType(), event.GetWheelRotation()});
    }

    // ProcessEvent handles the event before it returns, so a test can read the logs straight away.
    void send(wxMouseEvent event) { panel_->GetEventHandler()->ProcessEvent(event); }

    std::vector<delivery> received;
    std::vector<delivery> canvas_seen;
    wxPanel* panel_ = nullptr;
    // Holding a use here keeps the same registry in place between dispatches and lets the tests
    // ask its size.
    qvl_use<mouse_registry> graph_use;

private:
    wxFrame* frame_ = nullptr;
};

} // namespace

TEST_F(receivers_in_a_window, without_receivers_only_the_window_handles_the_event)
{
    EXPECT_EQ(graph_use->size(), 0u);
    send(wheel_event(120));
    ASSERT_EQ(canvas_seen.size(), 1u);
    EXPECT_EQ(canvas_seen[0].rotation, 120);
}

TEST_F(receivers_in_a_window, every_receiver_gets_its_own_copy_in_address_order)
{
    // Made from the highest address to the lowest: entering order and address
    // order are opposite.
    std::optional<recording_receiver> receivers[3];
    // The unsigned index is tested before it is decremented, so the body sees 2, 1 and 0. The
    // array fixes the address order, which separate heap objects would not.
    for (size_t i = 3; i-- > 0;)
        receivers[i].emplace(received);
    EXPECT_EQ(graph_use->size(), 3u);

    send(wheel_event(120));
    std::vector<const void*> order;
    for (const delivery& d : received) {
        order.push_back(d.receiver);
        EXPECT_EQ(d.type, wxEVT_MOUSEWHEEL);
        EXPECT_EQ(d.rotation, 120); // not the rotation an earlier receiver cleared in its copy
        EXPECT_NE(d.copy, canvas_seen.at(0).copy);
    }
    EXPECT_EQ(order, std::vector<const void*>({&*receivers[0], &*receivers[1], &*receivers[2]}));
    EXPECT_EQ(canvas_seen.at(0).rotation, 120);
}

TEST_F(receivers_in_a_window, a_destroyed_receiver_gets_no_further_events)
{
    recording_receiver choice(received);
    auto scroll_bar = std::make_unique<recording_receiver>(received);
    const void* gone = scroll_bar.get();
    send(wheel_event(120));
    EXPECT_EQ(received.size(), 2u);

    scroll_bar.reset();
    EXPECT_EQ(graph_use->size(), 1u);
    received.clear();
    send(wheel_event(-120));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].receiver, gone);
    EXPECT_EQ(received[0].rotation, -120);
}

TEST_F(receivers_in_a_window, receivers_may_come_and_go_while_an_event_is_handed_out)
{
    // Whichever of the two comes first destroys the other and creates a newcomer.
    auto low = std::make_unique<recording_receiver>(received);
    auto high = std::make_unique<recording_receiver>(received);
    std::unique_ptr<recording_receiver> newcomer;
    // The action runs in the middle of a dispatch: the other receiver, still due its copy,
    // disappears, and a new one enters.
    low->on_receive = [&] { high.reset(); newcomer = std::make_unique<recording_receiver>(received); };
    high->on_receive = [&] { low.reset(); newcomer = std::make_unique<recording_receiver>(received); };
    send(wheel_event(120));
    EXPECT_EQ(received.size(), 1u); // the destroyed one was skipped, the newcomer waits
    EXPECT_EQ(graph_use->size(), 2u);

    // Which of the two heap objects has the lower address is not known, so the survivor is found
    // by asking.
    recording_receiver& survivor = low ? *low : *high;
    // Otherwise the next event would replace the newcomer during its dispatch.
    survivor.on_receive = nullptr;
    received.clear();
    // Now the newcomer is present from the start and gets its copy too.
    send(wheel_event(120));
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(receivers_in_a_window, the_use_count_returns_after_every_dispatch)
{
    recording_receiver scroll_bar(received);
    // Taken once the receiver exists, so any use held by it or the fixture is already in the
    // number.
    const auto uses = mouse_registry::use_count();
    send(wheel_event(120));
    send(wheel_event(-120));
    EXPECT_EQ(mouse_registry::use_count(), uses);
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(receivers_in_a_window, a_real_click_of_the_pointer_reaches_the_receivers)
{
    recording_receiver scroll_bar(received);
    wxUIActionSimulator simulator;
    // Other test programs may share the X server's pointer: try a few times.
    for (int attempt = 0; attempt < 5 && received.size() < 2; ++attempt) {
        // Events left from a partial attempt must not count towards the two expected, a press and
        // a release.
        received.clear();
        canvas_seen.clear();
        simulator.MouseMove(panel_->ClientToScreen(wxPoint(100, 75)));
        qvl_run_events(30);
        simulator.MouseClick();
        qvl_run_events(100);
    }
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].type, wxEVT_LEFT_DOWN);
    EXPECT_EQ(received[1].type, wxEVT_LEFT_UP);
    EXPECT_EQ(canvas_seen.size(), 2u);
}

TEST(receiver_registry, leaving_twice_or_without_entering_does_nothing)
{
    std::vector<delivery> received;
    // Declared before the receiver, and so released after it.
    qvl_use<mouse_registry> registry;
    recording_receiver scroll_bar(received);
    // Construction has entered the receiver; this call takes it out, and the next finds nothing to
    // remove. Its destruction comes later still and must be harmless as well.
    registry->leave(&scroll_bar);
    registry->leave(&scroll_bar);
    EXPECT_EQ(registry->size(), 0u);
    registry->dispatch(wheel_event(120));
    EXPECT_TRUE(received.empty());
}
