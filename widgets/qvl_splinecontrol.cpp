/*
 * Keeps a list of pivots, evaluates the curve through them and draws it from a display list. A
 * change goes through mark_dirty, which empties the remembered values at once and leaves the
 * recompiling to the next draw_curve. evaluate maps x to a curve parameter with normalize, looks
 * that up in the memo and computes it with catmull_rom_point only when it is not there. The
 * control owns its pivots and deletes them itself. Creating a control, setting its points and
 * destroying it call OpenGL, so these need a current context.
 */
#include "widgets/qvl_splinecontrol.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_log.h"
#include "core/qvl_utils.h"

#include <tinyxml.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

const float pivot_size = 0.04f;
const int point_link = 0;
const int point_pixels = 6;
// Vertices of the drawn curve: 16 / (x range), within these bounds, then a
// multiple of 15.
const float curve_span_samples = 16;
const float min_samples = 64;
const float max_samples = 4096;
const int sample_multiple = 15;

bool between(float v, float a, float b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// The number of line segments of the drawn curve over the x range.
int curve_samples(float x0, float x1)
{
    const float q = curve_span_samples / (x1 - x0);
    // Limited before truncating: an empty range gives infinity, a reversed
    // one a negative quotient; not a number counts as the minimum.
    const int m = q > max_samples ? static_cast<int>(max_samples)
                                  : q >= min_samples ? static_cast<int>(q) : static_cast<int>(min_samples);
    // For the x range 0..1 the quotient 16 is raised to 64 and cut to 60; for a range of 0.1 it is
    // about 160 and becomes 150.
    return m - m % sample_multiple;
}

} // namespace

qvl_curve_point catmull_rom_point(size_t n, const std::vector<qvl_curve_point>& p, float u)
{
    // The whole part of s selects the segment and the rest is the position in it: with 5 points
    // and u = 0.625, s is 2.5, halfway from p[2] to p[3]. There must be at least one point, since
    // n - 1 is unsigned.
    const float s = static_cast<float>(n - 1) * u;
    if (s <= 0)
        return p[0];
    if (s >= static_cast<float>(n))
        return p[n - 1];
    const size_t i = static_cast<size_t>(s);
    const float g = s - static_cast<float>(i);
    // The first and last segments lack an outer neighbour, so the end point is used twice.
    const qvl_curve_point& q0 = p[i == 0 ? 0 : i - 1];
    const qvl_curve_point& q1 = p[std::min(i, n - 1)];
    const qvl_curve_point& q2 = p[std::min(i + 1, n - 1)];
    const qvl_curve_point& q3 = p[std::min(i + 2, n - 1)];
    const auto blend = [g](float a, float b, float c, float d) {
        // At g = 0 this gives b and at g = 1 it gives c, so the curve passes through its points.
        return 0.5f * (2 * b + g * ((c - a) + g * ((2 * a - 5 * b + 4 * c - d) + g * (3 * b - a - 3 * c + d))));
    };
    return {blend(q0.x, q1.x, q2.x, q3.x), blend(q0.y, q1.y, q2.y, q3.y), blend(q0.z, q1.z, q2.z, q3.z)};
}

qvl_splinecontrol::qvl_splinecontrol()
{
    std::vector<wxRealPoint> identity;
    float v = 0;
    for (int i = 0; i < 5; ++i, v += 0.25f)
        identity.emplace_back(v, v);
    set_points(identity, repeat_clamp);
}

qvl_splinecontrol::~qvl_splinecontrol()
{
    clear_pivots();
    if (display_list)
        glDeleteLists(display_list, 1);
}

void qvl_splinecontrol::construct_with_points(const std::vector<wxRealPoint>& points)
{
    set_points(points, repeat_clamp);
}

// ---- Points ----

qvl_pivot* qvl_splinecontrol::make_pivot()
{
    // The caller owns the new pivot until it is in control_points. The link back to this control
    // is how on_linked_value hears of drags.
    auto* pivot = new qvl_pivot(false);
    pivot->set_x2(pivot_size);
    pivot->set_y2(pivot_size);
    pivot->clamp_to_unit = true;
    pivot->link_to(qvl_ptr<qvl_widget>(this), point_link);
    return pivot;
}

void qvl_splinecontrol::add_pivot(float x, float y)
{
    qvl_pivot* pivot = make_pivot();
    pivot->trans_x = x;
    pivot->trans_y = y;
    control_points.emplace_back(pivot);
}

void qvl_splinecontrol::clear_pivots()
{
    // Dropping the pointers from the list would not free the pivots.
    for (qvl_ptr<qvl_pivot>& pivot : control_points)
        delete pivot.get();
    control_points.clear();
}

void qvl_splinecontrol::set_points(const std::vector<wxRealPoint>& points, int32_t mode)
{
    clear_pivots();
    repeat_mode = mode;
    for (const wxRealPoint& p : points)
        add_pivot(static_cast<float>(p.x), static_cast<float>(p.y));
    // One list name per control: the old one is given back first.
    if (display_list)
        glDeleteLists(display_list, 1);
    display_list = glGenLists(1);
    mark_dirty();
}

void qvl_splinecontrol::set_repeat_mode(int32_t mode)
{
    repeat_mode = mode;
    mark_dirty();
}

void qvl_splinecontrol::set_crosshairs(bool horizontal, bool vertical)
{
    for (qvl_ptr<qvl_pivot>& pivot : control_points) {
        pivot->show_hline = horizontal;
        pivot->show_vline = vertical;
    }
}

// Remembered values belong to the curve as it was: they go with every change.
void qvl_splinecontrol::mark_dirty()
{
    dirty = true;
    memo.clear();
}

qvl_ptr<qvl_widget> qvl_splinecontrol::resolve_pivot_address(wxStringTokenizer& tokens)
{
    long n = 0;
    // Addresses count from 1, so "3" means control_points[2]; n is checked against 1 before the
    // cast, which would turn a negative number into a huge one.
    if (!tokens.GetNextToken().ToLong(&n, 10) || n < 1 || static_cast<size_t>(n) > control_points.size())
        return qvl_ptr<qvl_widget>();
    qvl_ptr<qvl_widget> child = control_points[static_cast<size_t>(n - 1)]->find_child(tokens.GetNextToken());
    // The caller can move the point through the child it receives, so the lookup already counts as
    // a change.
    if (child)
        mark_dirty();
    return child;
}

// ---- Evaluation ----

double qvl_splinecontrol::normalize(double x) const
{
    const float x0 = control_points.front()->trans_x;
    const float x1 = control_points.back()->trans_x;
    // A single point ends up here as well; evaluate then returns that point's y, because s is 0
    // whatever the parameter. The list must not be empty.
    if (!(x0 < x1)) {
        double sum = 0;
        for (const qvl_ptr<qvl_pivot>& pivot : control_points)
            sum += pivot->trans_y;
        return sum / static_cast<double>(control_points.size());
    }
    const double w = static_cast<double>(x1 - x0);
    switch (repeat_mode) {
    case repeat_clamp:
        return x <= x0 ? 0 : x >= x1 ? 1 : (x - x0) / w;
    case repeat_repeat: {
        // For the range 0..0.5, x = 0.8 gives 1.6 and so 0.6, and x = -0.1 gives 0.8. The right
        // end itself wraps to 0, the first point.
        const double e = x / w - x0 / w;
        return e - std::floor(e);
    }
    case repeat_ping_pong: {
        const double half = 0.5 * w;
        const double mid = x0 + half;
        const double e = x / w - x0 / w;
        const double f = e - std::floor(e);
        // The whole part of k counts the ranges between x and the points' own range; odd ones run
        // backwards. For 0..1, x = 1.3 gives f = 0.3 and k = 1.3, hence 0.7; x = 2.3 gives k =
        // 2.3, hence 0.3.
        const double k = (std::fabs(x - mid) + half) / w;
        if (static_cast<int64_t>(k) % 2 == 0)
            return f;
        // Both ends of the range have k = 1 and f = 0. The left one must stay 0, while the right
        // one becomes 1.
        return k == 1 && x <= mid ? f : 1 - f;
    }
    default:
        return x;
    }
}

double qvl_splinecontrol::evaluate(double x)
{
    if (control_points.empty())
        return 0;
    const double t = normalize(x);
    double value = 0;
    if (memo.find(t, value))
        return value;
    // The points are copied only here, so a point moved without mark_dirty would leave old values
    // in use.
    if (memo.empty() || memo.size() >= memo_capacity) {
        memo_points.clear();
        for (const qvl_ptr<qvl_pivot>& pivot : control_points)
            memo_points.push_back({pivot->trans_x, pivot->trans_y, 0});
    }
    const float y = catmull_rom_point(memo_points.size(), memo_points, static_cast<float>(t)).y;
    // The curve can overshoot between points: y values of 0, 1, 1, 0 give 1.125 in the middle,
    // which is cut to 1.
    value = y > 1 ? 1 : y < 0 ? 0 : y;
    memo.remember(t, value);
    return value;
}

// ---- Drawing ----

void qvl_splinecontrol::rebuild()
{
    dirty = false;
    const size_t n = control_points.size();
    if (n < 2)
        return;
    // evaluate may have filled the memo and copied the points since the change, before the even
    // spacing below.
    memo.clear();
    const float x0 = control_points.front()->trans_x;
    const float x1 = control_points.back()->trans_x;
    // Five points from 0.2 to 1 get a step of 0.2, so the inner ones go to 0.4, 0.6 and 0.8. The
    // ends are read before the loop, which also rewrites the last point.
    const double step = (static_cast<double>(x1) - x0) / static_cast<double>(n - 1);
    double x = x0;
    for (size_t k = 1; k < n; ++k) {
        x += step;
        control_points[k]->trans_x = static_cast<float>(x);
    }
    compile_curve(x0, x1);
}

void qvl_splinecontrol::compile_curve(float x0, float x1)
{
    const int m = curve_samples(x0, x1);
    glNewList(display_list, GL_COMPILE);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
    glBegin(GL_LINE_STRIP);
    float x = 0;
    // Runs over 0..1 rather than x0..x1, so the parts outside the points show the repeat mode, in
    // another colour.
    for (int j = 0; j <= m; ++j, x += 1.0f / static_cast<float>(m)) {
        gl_set_color(between(x, x0, x1) ? ui_palette[9] : ui_palette[11]);
        glVertex3f(x, static_cast<float>(evaluate(x)), 0);
    }
    glEnd();
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    glEndList();
    // This comes after glEndList and so takes effect now; it is not part of the list.
    glDisable(GL_LINE_SMOOTH);
}

void qvl_splinecontrol::draw_curve(bool active)
{
    glPushMatrix();
    qvl_widget::draw();
    glScalef(get_width(), get_height(), 1);
    if (control_points.size() >= 2) {
        qvl_pivot& first = *control_points.front();
        qvl_pivot& last = *control_points.back();
        // The ends are limited before the rebuild, which then spaces the inner points within 0..1.
        first.trans_x = std::clamp(first.trans_x, 0.0f, 1.0f);
        last.trans_x = std::clamp(last.trans_x, 0.0f, 1.0f);
        if (dirty)
            rebuild();
        glTranslatef(0, 0, qvl_depth_step);
        glEnable(GL_LINE_SMOOTH);
        glCallList(display_list);
        if (active) {
            for (qvl_ptr<qvl_pivot>& pivot : control_points)
                pivot->draw_at(point_pixels, point_pixels);
        }
        glTranslatef(0, 0, -qvl_depth_step);
    }
    glPopMatrix();
}

// ---- Mouse and notifications ----

void qvl_splinecontrol::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    if (const qvl_ptr<qvl_widget>& target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), get_value(), static_cast<float>(event.state)});
    if (event.state != qvl_mouse::double_click)
        return;
    // The event's box must have an area. A pointer at 150 in a box from 100 to 300 gives 0.25.
    const float fx = std::clamp((static_cast<float>(event.x) - event.x1) / (event.x2 - event.x1), 0.0f, 1.0f);
    const float fy = std::clamp((static_cast<float>(event.y) - event.y1) / (event.y2 - event.y1), 0.0f, 1.0f);
    insert_at(fx, fy);
}

void qvl_splinecontrol::insert_at(float fx, float fy)
{
    for (size_t k = 1; k < control_points.size(); ++k) {
        // An x equal to an inner point's falls in the segment before it, so the new point goes in
        // front of that point. Beyond the end points nothing is inserted.
        if (!between(fx, control_points[k - 1]->trans_x, control_points[k]->trans_x))
            continue;
        qvl_pivot* pivot = make_pivot();
        pivot->trans_x = fx;
        pivot->trans_y = fy;
        control_points.emplace(control_points.begin() + static_cast<std::ptrdiff_t>(k), pivot);
        // The next rebuild spaces the points anew, so the new one keeps its y and its place in the
        // order but not its x: 0.3 inserted among 0, 0.25, 0.5, 0.75 and 1 moves to 0.4.
        mark_dirty();
        return;
    }
}

void qvl_splinecontrol::on_linked_value(const qvl_linkmessage& message)
{
    qvl_linkmessage passed = message;
    if (message.link_id == point_link && (message.state == qvl_mouse::drag || message.state == qvl_mouse::release)) {
        // Comes before the message to the owner, so an owner that evaluates the curve in its
        // handler gets new values.
        mark_dirty();
        passed.state = curve_changed_state;
    }
    if (const qvl_ptr<qvl_widget>& target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), passed.value, passed.state});
}

// ---- XML ----

void qvl_splinecontrol::save_xml(TiXmlElement& parent)
{
    // Only the points are written; the repeat mode is not part of the element.
    TiXmlElement& curve = append_xml_element(parent, "SplineCurve");
    for (qvl_ptr<qvl_pivot>& pivot : control_points)
        pivot->save_xml(curve);
}

void qvl_splinecontrol::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    const TiXmlElement* curve = element ? element->FirstChildElement("SplineCurve") : nullptr;
    if (!curve)
        return;
    std::vector<qvl_pivot*> loaded;
    bool read = true;
    try {
        for (const TiXmlElement* p = curve->FirstChildElement("Pivot"); p; p = p->NextSiblingElement()) {
            // Each pivot is listed before it loads, so one whose load throws is still found and
            // deleted below.
            loaded.push_back(make_pivot());
            loaded.back()->load_xml(p, load_offset);
        }
    } catch (const std::exception& error) {
        QVL_ERROR(error.what());
        read = false;
    } catch (...) {
        QVL_ERROR("Cannot load animation curve");
        read = false;
    }
    // A failed load, or one without points, keeps the old points.
    if (!read || loaded.empty()) {
        for (qvl_pivot* pivot : loaded)
            delete pivot;
        return;
    }
    // The old points go only now that the new ones are complete; from here the list owns the
    // loaded pivots.
    clear_pivots();
    for (qvl_pivot* pivot : loaded)
        control_points.emplace_back(pivot);
    mark_dirty();
}
