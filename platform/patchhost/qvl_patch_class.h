#pragma once
// A class of the host: an object class (its objects begin with a
// qvl_patch_object header) or a box class (its boxes begin with a
// qvl_patch_box header). Object classes carry methods, adornments and
// attributes and are found by name once registered; box classes carry
// messages and the object class they wrap. Classes live as long as the
// process.
#include "platform/patchhost/qvl_patchhost_api.h"

#include <cstdarg>
#include <cstddef>
#include <utility>
#include <string>
#include <vector>

struct qvl_patch_attribute;

// A method of the host's own classes: the object and the caller's
// remaining arguments.
typedef void* (*qvl_patch_host_method)(void* object, va_list arguments);

struct qvl_patch_class {
    enum class kind { object, box };
    struct method {
        qvl_patch_method function = nullptr;
        qvl_patch_long type = 0;
        // The host's own (a qvl_patch_host_method), else a plug-in's.
        bool host = false;
    };

    // A class of the host's own, made once: its objects are made by the
    // host and released by release.
    static qvl_patch_class* host_class(const std::string& name, void (*release)(void*));
    // A registered object class of the name; null when there is none.
    static qvl_patch_class* find(const std::string& name);
    // Every box class made so far, oldest first.
    static const std::vector<qvl_patch_class*>& boxes();
    static qvl_patch_class* make_box_class(const std::string& name);

    // Adds the method or message of the name, or replaces it.
    void add_method(qvl_patch_symbol* method_name, const method& added);
    // The method or message of the name; null when there is none.
    const method* find_method(const qvl_patch_symbol* method_name) const;
    const method* find_method(const std::string& method_name) const;
    // The attribute of the name; null when there is none.
    qvl_patch_attribute* find_attribute(const std::string& attribute_name) const;

    kind what = kind::object;
    std::string name;
    qvl_patch_method make = nullptr;
    qvl_patch_method free = nullptr;
    // Bytes of an object or box made by the host for a plug-in.
    size_t size = 0;
    qvl_patch_long argument_type = 0;
    // A class has a few methods: a list is the quickest to search.
    std::vector<std::pair<qvl_patch_symbol*, method>> methods;
    std::vector<void*> adornments;
    std::vector<qvl_patch_attribute*> attributes;
    bool registered = false;
    // The host's own classes: how an object is released.
    void (*release)(void*) = nullptr;

    // Box classes: where the extension record lies in a box, and the object
    // class whose operator and attributes the box wraps.
    size_t extension_offset = 0;
    qvl_patch_class* wrapped = nullptr;
    bool wraps_operator = false;
    bool wraps_attributes = false;
};

// The class an object or box begins with.
qvl_patch_class* qvl_patch_class_of(void* object);
// The first argument type of a list ending with 0.
qvl_patch_long qvl_patch_first_type(va_list types);
