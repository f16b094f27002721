#pragma once
// The one owning reference of a widget, held only by the widget registry:
// making it raises the widget's strong count; releasing it drops the count
// and so empties every qvl_ptr to the widget.
class qvl_ptrbase;
class qvl_widget;

class qvl_strongptr {
public:
    explicit qvl_strongptr(qvl_widget* object);
    qvl_strongptr(const qvl_strongptr&) = delete;
    qvl_strongptr& operator=(const qvl_strongptr&) = delete;

    void release();
    qvl_widget* object() const { return object_; }

private:
    qvl_widget* object_;
    qvl_ptrbase* base_;
};
