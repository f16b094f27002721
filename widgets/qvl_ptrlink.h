#pragma once
// The untyped part of a non-owning widget pointer: the object's address and
// the qvl_ptrbase it registers with. qvl_ptr<T> adds the type; the registered
// set of a qvl_ptrbase holds these links so that it can empty pointers of
// every type.
class qvl_ptrbase;

class qvl_ptrlink {
public:
    bool empty() const { return object_ == nullptr; }

protected:
    qvl_ptrlink() = default;
    // A null object gives an empty link; otherwise registers it, throwing
    // "No strong pointer yet" when the object has no owner.
    qvl_ptrlink(void* object, qvl_ptrbase* base);
    qvl_ptrlink(const qvl_ptrlink& other);
    qvl_ptrlink& operator=(const qvl_ptrlink& other);
    ~qvl_ptrlink();

    // Unregisters and empties the link; an empty link stays as it is.
    void release();
    void* object() const { return object_; }
    // Throws "Null pointer" when empty.
    void* checked_object() const
    {
        if (!object_)
            throw "Null pointer";
        return object_;
    }

private:
    friend class qvl_ptrbase;

    void copy_from(const qvl_ptrlink& other);

    void* object_ = nullptr;
    qvl_ptrbase* base_ = nullptr;
};
