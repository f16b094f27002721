#pragma once
// Base of the objects that keep animation states: the keystone pivots. An
// animation controller gathers such objects into its set, stores a state in
// all of them at once and blends them between their states. An object in a
// set knows its controller and leaves the set when it is destroyed; a
// controller that goes first lets its members forget it.
class qvl_animationcontroller;
class TiXmlElement;

class qvl_animateablebase {
public:
    qvl_animateablebase() = default;
    virtual ~qvl_animateablebase();
    qvl_animateablebase(const qvl_animateablebase&) = delete;
    qvl_animateablebase& operator=(const qvl_animateablebase&) = delete;

    // Records the current state at the index, lengthening the list.
    virtual void store_state(int index) = 0;
    virtual void clear_states() = 0;
    // Appends the element of the states to the parent.
    virtual void save_states(TiXmlElement& parent) const = 0;
    // Appends the states that the element holds.
    virtual void load_states(const TiXmlElement& element) = 0;
    // Blends between the states around the position (state k at k).
    virtual void apply_state(float position) = 0;

    qvl_animationcontroller* get_controller() const { return controller_; }
    void set_controller(qvl_animationcontroller* controller) { controller_ = controller; }

private:
    qvl_animationcontroller* controller_ = nullptr;
};
