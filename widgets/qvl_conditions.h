#pragma once
// The value conditions of one widget: expressions "left op right" (op one of
// <, >, ==, >=, <=) whose sides are evaluated over the variables "value" (the
// widget's value) and "millis" (the global clock). When a condition holds,
// its target gets a link message with the condition's value as link id and
// state 0; a one-shot condition is then removed.
#include "widgets/qvl_ptr.h"

#include <wx/regex.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace mu {
class Parser;
}
class qvl_widget;

struct qvl_condition {
    int32_t value = 0;
    qvl_ptr<qvl_widget> target;
    wxString expression;
    bool one_shot = false;
};

class qvl_conditions {
public:
    // Binds "value" to the widget's value field.
    explicit qvl_conditions(double* value);
    ~qvl_conditions();
    qvl_conditions(const qvl_conditions&) = delete;
    qvl_conditions& operator=(const qvl_conditions&) = delete;

    void add(const qvl_condition& condition);
    // A further variable that the expressions may read, bound to the field.
    void define_variable(const char* name, double* field);
    void clear() { conditions_.clear(); }
    size_t size() const { return conditions_.size(); }
    const std::vector<qvl_condition>& pending() const { return conditions_; }
    // Whether a condition of the value for the target is pending.
    bool contains(const qvl_widget* target, int32_t value) const;
    // Removes every condition of the value for the target.
    void remove_all(const qvl_widget* target, int32_t value);

    // Tests the conditions in order; after a one-shot one fired and was
    // removed, starts again from the first. A side the parser rejects throws
    // the parser's error.
    void run();
    // True when the condition fired and is one-shot.
    bool test(const qvl_condition& condition);

private:
    double evaluate(const wxString& side);
    void remove(const qvl_condition& condition);

    std::vector<qvl_condition> conditions_;
    std::unique_ptr<mu::Parser> parser_;
    wxRegEx pattern_;
};
