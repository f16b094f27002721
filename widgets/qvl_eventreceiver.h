#pragma once
// A mix-in for widgets that need the windowing library's raw events as well
// as the registry's mouse states (the scroll bar and the drop-down choice
// scroll with the wheel). A receiver enters the receiver registry when it is
// constructed and leaves it when it is destroyed, so its owning class never
// has to remember either. Entering and leaving take a use of the registry of
// their own; the object graph holds one from start-up to teardown.
#include "widgets/qvl_receiver_registry.h"

template <class T>
class qvl_eventreceiver {
public:
    virtual ~qvl_eventreceiver()
    {
        qvl_use<qvl_receiver_registry<T>> registry;
        registry->leave(this);
    }

    // The owning class handles its own copy of every event.
    virtual void receive(T event) = 0;

protected:
    qvl_eventreceiver() { enter(); }
    qvl_eventreceiver(const qvl_eventreceiver&) { enter(); }
    qvl_eventreceiver& operator=(const qvl_eventreceiver&) { return *this; }

private:
    void enter()
    {
        qvl_use<qvl_receiver_registry<T>> registry;
        registry->enter(this);
    }
};
