#pragma once
// An invisible child widget that hands every value it is given to a member
// function of its owner, so that receiver addresses, routes and input
// mappings reach a value that is not a widget of its own (a pivot's x and y).
#include "widgets/qvl_commandreceiver.h"

template <class T>
class qvl_valueforwarder : public qvl_commandreceiver {
public:
    using callback_type = void (T::*)(float);

    void set_target(const qvl_ptr<T>& owner, callback_type function)
    {
        target = owner;
        callback = function;
    }

    // Stores the value clamped as every widget does, then passes it to the
    // owner as received.
    void set_value(float value) override
    {
        qvl_widget::set_value(value);
        if (target && callback)
            (target.get()->*callback)(value);
    }

private:
    qvl_ptr<T> target;
    callback_type callback = nullptr;
};
