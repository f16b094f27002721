/*
 * Splits each expression into two sides and an operator, evaluates the sides with one shared
 * parser and messages the target when the comparison holds. run walks the list and drops one-shot
 * conditions that fired; test does the check for a single condition and removes nothing itself.
 * The parser keeps pointers to its variables, so it reads their current values, and the fields
 * must outlive it.
 */
#include <muParser.h> // before the wx headers, which define _T differently

#include "widgets/qvl_conditions.h"

#include "core/qvl_globals.h"
#include "widgets/qvl_widget.h"

#include <algorithm>
#include <cmath>

namespace {

bool same_condition(const qvl_condition& a, const qvl_condition& b)
{
    return a.value == b.value && a.target == b.target && a.expression == b.expression &&
           a.one_shot == b.one_shot;
}

// The operators that include equality accept a difference below 0.00001, so 0.499995 >= 0.5 holds.
// The strict ones have no tolerance. Testing for a contained "<" or ">" lets "<=" and ">=" share
// the strict comparisons.
bool holds(const wxString& op, double left, double right)
{
    if ((op == "==" || op == ">=" || op == "<=") && std::fabs(left - right) < 1e-5)
        return true;
    if (op.Contains("<") && right > left)
        return true;
    return op.Contains(">") && left > right;
}

} // namespace

qvl_conditions::qvl_conditions(double* value)
    : parser_(std::make_unique<mu::Parser>()),
      // The two-character operators come first, so that "value>=0.5" splits
      // at ">=" and not at ">" with a right side "=0.5".
      pattern_("(.+)(==|>=|<=|<|>)(.+)", wxRE_EXTENDED | wxRE_ICASE)
{
    parser_->DefineVar("value", value);
    parser_->DefineVar("millis", &global_clock_real);
}

qvl_conditions::~qvl_conditions() = default;

void qvl_conditions::add(const qvl_condition& condition)
{
    conditions_.push_back(condition);
}

bool qvl_conditions::contains(const qvl_widget* target, int32_t value) const
{
    return std::any_of(conditions_.begin(), conditions_.end(), [&](const qvl_condition& condition) {
        return condition.value == value && condition.target.get() == target;
    });
}

void qvl_conditions::remove_all(const qvl_widget* target, int32_t value)
{
    conditions_.erase(std::remove_if(conditions_.begin(), conditions_.end(),
                                     [&](const qvl_condition& condition) {
                                         return condition.value == value && condition.target.get() == target;
                                     }),
                      conditions_.end());
}

void qvl_conditions::define_variable(const char* name, double* field)
{
    parser_->DefineVar(name, field);
}

void qvl_conditions::run()
{
    size_t i = 0;
    while (i < conditions_.size()) {
        // The target's handling may add or clear conditions: test a copy.
        const qvl_condition condition = conditions_[i];
        if (test(condition)) {
            remove(condition);
            // The target may have changed the list, so the old index means nothing. A lasting
            // condition earlier in the list that still holds fires again in the same run.
            i = 0;
        } else {
            ++i;
        }
    }
}

bool qvl_conditions::test(const qvl_condition& condition)
{
    // An expression without an operator between two non-empty sides never fires.
    if (!pattern_.Matches(condition.expression))
        return false;
    const double left = evaluate(pattern_.GetMatch(condition.expression, 1));
    const wxString op = pattern_.GetMatch(condition.expression, 2);
    const double right = evaluate(pattern_.GetMatch(condition.expression, 3));
    if (!holds(op, left, right))
        return false;
    if (condition.target)
        condition.target->on_linked_value({static_cast<float>(condition.value), 0, 0});
    return condition.one_shot;
}

double qvl_conditions::evaluate(const wxString& side)
{
    parser_->SetExpr(std::string(side.utf8_str()));
    return parser_->Eval();
}

// Searches by content, since the position may have shifted while the target was called. Of several
// equal conditions only the first goes.
void qvl_conditions::remove(const qvl_condition& condition)
{
    for (auto it = conditions_.begin(); it != conditions_.end(); ++it) {
        if (same_condition(*it, condition)) {
            conditions_.erase(it);
            return;
        }
    }
}
