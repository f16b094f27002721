#pragma once
// A live link from one widget (the source) to another (the target): every
// frame the source's update evaluates the route's formula of the source's
// value and sets the target's value to the result, clamped to 0..1. The
// formula is a muParser expression over x (the source's value), millis (the
// global clock) and delta (the accumulated rise of x); a "//" starts a
// comment. Routes are saved as "Route" elements inside the "InnerWidget"
// element of their source (and of their target when the source has a
// registry name).
//
// A route made from a file id finds its target in the registry's load table
// at its first evaluation, within the document load it was read from.
#include "widgets/qvl_widget.h"

#include <cstdint>
#include <memory>

namespace mu {
class Parser;
}
class TiXmlElement;

class qvl_route : public virtual qvl_widget {
public:
    static constexpr const char* default_expression = "1.0 * x";

    qvl_route(const qvl_ptr<qvl_widget>& source, const qvl_ptr<qvl_widget>& target);
    // A route to the widget that target_id names within the document load.
    qvl_route(const qvl_ptr<qvl_widget>& source, int32_t target_id, int64_t load_offset);
    ~qvl_route() override;

    int get_type() const override { return qvl_kind_route; }
    // Shown only on the live editor tab, which is not part of the program
    // yet: a route draws nothing and so cannot be hit.
    void draw() override;
    // Appends one "Route" element: Function, from_id and to_id.
    void save_xml(TiXmlElement& parent) override;

    // Compiles the text (without its comment) into the parser with this
    // route's variables bound and evaluates it once; throws the parser's
    // error.
    void compile_expression(const wxString& text, mu::Parser& parser);
    // Stores the text when it compiles; otherwise tells the user and falls
    // back to the default expression.
    bool set_expression(const wxString& text);
    const wxString& get_expression() const { return expression_; }

    // The per-frame step, called by the source's update.
    void evaluate();
    // Off both ends' lists and into the registry's deletion queue; throws
    // "Null pointer" when an end is gone.
    void remove();
    void detach_from_target();
    void detach_from_source();

    const qvl_ptr<qvl_widget>& get_source() const { return source_; }
    const qvl_ptr<qvl_widget>& get_target() const { return target_; }
    double get_delta() const { return delta_; }

    // Loads the "Route" children of the owner's "InnerWidget" element.
    static void load_routes(qvl_widget& owner, const TiXmlElement& element, int64_t load_offset);

private:
    void init();
    void queue_for_deletion();

    qvl_ptr<qvl_widget> source_;
    qvl_ptr<qvl_widget> target_;
    int32_t target_id_ = 0;
    int64_t target_load_offset_ = 0;
    wxString expression_;
    double x_ = 0;
    double millis_ = 0;
    double delta_ = 0;
    double last_x_ = 0;
    std::unique_ptr<mu::Parser> parser_;
};
