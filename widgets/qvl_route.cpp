#include <muParser.h> // before the wx headers, which define _T differently

#include "widgets/qvl_route.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvl_globals.h"
#include "app/qvl_messagebox.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <cmath>

namespace {

mu::value_type route_ceil(mu::value_type v)
{
    return std::ceil(v);
}

mu::value_type route_mod(mu::value_type a, mu::value_type b)
{
    return std::fmod(a, b);
}

mu::value_type route_clamp(mu::value_type v, mu::value_type lo, mu::value_type hi)
{
    return v > hi ? hi : std::max(lo, v);
}

// A route from the owner to the widget that a "Route" element names, or the
// route from a named widget into the owner; none when the element names no
// usable end.
qvl_route* route_of_element(qvl_widget& owner, const TiXmlElement& element, int64_t load_offset)
{
    const qvl_widgetregistry& registry = *qvl_widgetregistry::instance(); // loads run with a registry
    const qvl_ptr<qvl_widget> self(&owner);
    // A numeric from_id is the owner's own id in the file (which may be 0);
    // a registry name stands for a named source.
    int from_id = 0;
    if (element.QueryIntAttribute("from_id", &from_id) == TIXML_SUCCESS) {
        int to_id = 0;
        if (element.QueryIntAttribute("to_id", &to_id) == TIXML_SUCCESS)
            return new qvl_route(self, to_id, load_offset);
        const char* to_name = element.Attribute("to_id");
        const qvl_ptr<qvl_widget> target = registry.find_by_name(to_name ? to_name : "");
        return target && target != self ? new qvl_route(self, target) : nullptr;
    }
    const char* from_name = element.Attribute("from_id");
    const qvl_ptr<qvl_widget> source = registry.find_by_name(from_name ? from_name : "");
    return source && source != self ? new qvl_route(source, self) : nullptr;
}

} // namespace

qvl_route::qvl_route(const qvl_ptr<qvl_widget>& source, const qvl_ptr<qvl_widget>& target)
    : source_(source), target_(target)
{
    init();
}

qvl_route::qvl_route(const qvl_ptr<qvl_widget>& source, int32_t target_id, int64_t load_offset)
    : source_(source), target_id_(target_id), target_load_offset_(load_offset)
{
    init();
}

qvl_route::~qvl_route()
{
    if (target_)
        target_->remove_route(this);
    if (source_)
        source_->remove_route(this);
}

void qvl_route::init()
{
    set_label(_("expression route - doubleclick to edit formula"));
    parser_ = std::make_unique<mu::Parser>();
    parser_->DefineFun("ceil", route_ceil, true);
    parser_->DefineFun("mod", route_mod, true);
    parser_->DefineFun("clamp", route_clamp, true);
    delta_ = 0;
    last_x_ = 0;
    set_expression(default_expression);
}

void qvl_route::draw()
{
}

void qvl_route::save_xml(TiXmlElement& parent)
{
    TiXmlElement element("Route");
    element.SetAttribute("Function", std::string(expression_.utf8_str()));
    if (source_)
        element.SetAttribute("from_id", std::string(source_->get_name_or_id().utf8_str()));
    if (target_)
        element.SetAttribute("to_id", std::string(target_->get_name_or_id().utf8_str()));
    parent.InsertEndChild(element);
}

void qvl_route::compile_expression(const wxString& text, mu::Parser& parser)
{
    const int comment = text.Find("//");
    const wxString formula = comment == wxNOT_FOUND ? text : text.Left(static_cast<size_t>(comment));
    parser.DefineVar("x", &x_);
    parser.DefineVar("millis", &millis_);
    parser.DefineVar("delta", &delta_);
    parser.SetExpr(std::string(formula.utf8_str()));
    parser.Eval();
}

bool qvl_route::set_expression(const wxString& text)
{
    try {
        compile_expression(text, *parser_);
        expression_ = text;
        return true;
    } catch (const mu::Parser::exception_type& error) {
        expression_ = default_expression;
        const wxString message = _("Expression incorrect ") + "(" + wxString::FromUTF8(error.GetMsg()) + ")" +
                                 _(" - reset to default ") + "[" + expression_ + "]";
        qvl_messagebox box(the_main_frame(), message, wxEmptyString, 0x8800);
        box.ShowModal();
        return set_expression(default_expression);
    }
}

void qvl_route::evaluate()
{
    if (!target_) {
        const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
        target_ = registry ? registry->find_loaded(target_id_, target_load_offset_) : qvl_ptr<qvl_widget>();
        if (!target_)
            return;
        target_->add_route(qvl_ptr<qvl_route>(this), true);
    }
    x_ = source_->raw_value();
    millis_ = global_clock_real;
    double result = 0;
    try {
        result = parser_->Eval();
    } catch (const mu::Parser::exception_type&) {
        return;
    }
    if (x_ > last_x_)
        delta_ += x_ - last_x_;
    last_x_ = x_;
    target_->set_value(result > 1 ? 1.0f : result < 0 ? 0.0f : static_cast<float>(result));
}

void qvl_route::remove()
{
    target_->remove_route(this);
    source_->remove_route(this);
    queue_for_deletion();
}

void qvl_route::detach_from_target()
{
    if (target_)
        target_->remove_route(this);
    queue_for_deletion();
}

void qvl_route::detach_from_source()
{
    if (source_)
        source_->remove_route(this);
    queue_for_deletion();
}

// Once the registry is gone there is no queue: it deleted its routes with
// its top-level widgets.
void qvl_route::queue_for_deletion()
{
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance())
        registry->queue_delete(qvl_ptr<qvl_widget>(this));
}

void qvl_route::load_routes(qvl_widget& owner, const TiXmlElement& element, int64_t load_offset)
{
    for (const TiXmlElement* child = element.FirstChildElement("Route"); child;
         child = child->NextSiblingElement("Route")) {
        qvl_route* route = route_of_element(owner, *child, load_offset);
        if (!route)
            continue;
        const qvl_ptr<qvl_route> pointer(route);
        route->source_->add_route(pointer, false);
        if (route->target_)
            route->target_->add_route(pointer, true);
        const char* function = child->Attribute("Function");
        route->set_expression(function ? wxString::FromUTF8(function) : wxString(default_expression));
        bring_to_front(route);
    }
}
