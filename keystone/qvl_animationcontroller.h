#pragma once
// The keystone editor's page "IO": an animation set of objects with stored
// states (keystone pivots), the buttons that store "State 1" and "State 2"
// in all of them, and a position (0..1, also through its receiver address
// "/qvl/keystone_io_animator") that its curve maps to a blend factor every
// member applies whenever the position changes. Its element
// "AnimationController" holds the title, the curve and references to the
// members by their widget ids; the members keep their own states.
//
// Members keep their order of joining and join once. Main thread only.
#include "keystone/qvl_animateablebase.h"
#include "widgets/qvl_editabletextbutton.h"
#include "widgets/qvl_openpanelchoice.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_spinctrl.h"
#include "widgets/qvl_splinecontrol.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widget.h"

#include <vector>

class qvl_animationcontroller : public qvl_widget {
public:
    enum control_link : int { link_position = 0, link_state_1 = 1, link_state_2 = 2, link_set_selection = 3, link_show = 4 };

    qvl_animationcontroller();
    // The members forget the controller.
    ~qvl_animationcontroller() override;

    int get_type() const override { return qvl_kind_animationcontroller; }
    // The value and the position slider.
    void set_value(float value) override;
    // A changed position blends every member.
    void update() override;
    void on_linked_value(const qvl_linkmessage& message) override;
    void draw() override;
    // Appends "AnimationController": animationtitle, the curve, one
    // "AnimateableRef" per member.
    void save_xml(TiXmlElement& parent) override;
    // Reads the first "AnimationController" child: the current members'
    // states are cleared, the title and curve read, and the widgets of this
    // load that the references name join the set.
    void load_xml(const TiXmlElement* parent, int64_t load_offset) override;

    // Joins once; the member gets this controller.
    void add_member(qvl_animateablebase* member);
    void remove_member(qvl_animateablebase* member);
    const std::vector<qvl_animateablebase*>& members() const { return set; }
    // "Set Selection": the selected keystone pivots join the set (asking
    // before the old members' states are cleared, and when none is selected).
    // A set that would make the editor's layout larger than it may be is
    // refused, named in the log, and stays empty.
    void set_animation_set();
    // "State 1" (0) or "State 2" (1): every member stores its state there;
    // states that would make the editor's layout larger than it may be are
    // refused, named in the log, and the members keep theirs.
    void store_states(int index);
    // "Show": the members become the pivots' drag set.
    void show_set();

    wxString title() const { return title_button.get_text(); }
    qvl_splinecontrol& curve() { return animation_curve; }
    qvl_slider& position_slider() { return position; }

private:
    // Whether the editor's layout, when this is its controller, takes a
    // change that made it larger (see qvl_keystone2::growth_allowed).
    bool layout_takes(const wxString& change) const;

    qvl_openpanelchoice open_toggle;
    qvl_editabletextbutton title_button;
    qvl_textbutton set_button;
    qvl_textbutton show_button;
    qvl_textbutton state_1_button;
    qvl_textbutton state_2_button;
    qvl_slider position;
    qvl_spinctrl spin;
    qvl_splinecontrol animation_curve;
    std::vector<qvl_animateablebase*> set;
    double last_position = -1;
};
