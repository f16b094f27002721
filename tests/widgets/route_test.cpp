/*
 * Checks routes, which compute a formula from a source widget's value x and set the result on a
 * target at each registry update. The fixture holds both widgets, and connect makes the route
 * between them. A route can also wait for a target known by its file id, and it is queued for
 * deletion when either end dies, so some tests run the deletion pass themselves. The last tests
 * load routes from XML, one with a broken formula and one twice into the same widgets.
 */
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/widgets/qvl_route_test.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>

TEST_F(route_test, a_route_sets_the_clamped_result_every_frame)
{
    struct {
        const char* expression;
        float x;
        float result;
    } const cases[] = {
        {"1.0 * x", 0.3f, 0.3f},     {"2 * x", 0.8f, 1},        {"x - 2", 0.8f, 0},
        {"1.0 - x                         // the negative", 0.25f, 0.75f},
        {"clamp(x, 0.2, 0.4)", 0.9f, 0.4f}, {"mod(7, 4) / 4 + ceil(x) - 1", 0.5f, 0.75f},
    };
    qvl_route& route = connect();
    for (const auto& c : cases) {
        ASSERT_TRUE(route.set_expression(c.expression));
        EXPECT_EQ(route.get_expression(), c.expression);
        source_.set_value(c.x);
        // No case expects 0.5, so a route that fails to write cannot pass with this value.
        target_.set_value(0.5f);
        registry().update_widgets();
        EXPECT_NEAR(target_.get_value(), c.result, 1e-6) << c.expression;
    }
}

TEST_F(route_test, delta_sums_the_rises_of_x)
{
    qvl_route& route = connect();
    const float xs[] = {0.2f, 0.5f, 0.3f, 0.6f};
    // The first 0.2 counts as a rise from 0. The fall to 0.3 adds nothing, and the rise to 0.6
    // adds 0.3 to the 0.5 so far.
    const double deltas[] = {0.2, 0.5, 0.5, 0.8};
    for (int frame = 0; frame < 4; ++frame) {
        source_.set_value(xs[frame]);
        registry().update_widgets();
        EXPECT_NEAR(route.get_delta(), deltas[frame], 1e-6) << frame;
    }
}

TEST_F(route_test, one_route_per_target_and_none_to_an_empty_target)
{
    connect();
    // Connecting the same pair again must leave the one route in place at both ends.
    source_.add_route_to(qvl_ptr<qvl_widget>(&target_));
    EXPECT_EQ(source_.route_out_count(), 1u);
    EXPECT_EQ(target_.route_in_count(), 1u);
    EXPECT_TRUE(registry().in_update_set(source_));
    EXPECT_EQ(registry().get_top_level(0).get(), source_.get_route_out(0).get());
    EXPECT_EQ(thrown_text([&] { source_.add_route_to(qvl_ptr<qvl_widget>()); }), "Null pointer");
}

TEST_F(route_test, destroying_either_end_queues_the_route_for_deletion)
{
    for (bool source_dies : {true, false}) {
        auto source = std::make_unique<qvl_test_widget>();
        auto target = std::make_unique<qvl_test_widget>();
        source->add_route_to(qvl_ptr<qvl_widget>(target.get()));
        const qvl_ptr<qvl_route> route = source->get_route_out(0);
        qvl_test_widget& survivor = source_dies ? *target : *source;
        (source_dies ? source : target).reset();
        EXPECT_EQ(survivor.route_in_count() + survivor.route_out_count(), 0u);
        EXPECT_TRUE(route); // deleted at the start of the next frame pass
        registry().delete_queued();
        EXPECT_FALSE(route);
        // An update with the surviving widget must still run after its route is gone.
        registry().update_widgets();
    }
}

TEST_F(route_test, a_route_to_a_file_id_waits_for_that_widget_of_its_own_load)
{
    source_.add_route_to_id(5, 1000);
    source_.set_value(0.75f);
    registry().update_widgets();
    EXPECT_FALSE(source_.get_route_out(0)->get_target());
    qvl_test_widget other_load;
    // The file id matches but the load offset does not, so the route must keep waiting.
    registry().add_loaded(other_load, 5, 2000);
    registry().update_widgets();
    EXPECT_FALSE(source_.get_route_out(0)->get_target());
    registry().add_loaded(target_, 5, 1000);
    // One update both finds the target and sets its value: the default formula passes 0.75 on
    // unchanged.
    registry().update_widgets();
    EXPECT_EQ(source_.get_route_out(0)->get_target().get(), &target_);
    EXPECT_EQ(target_.route_in_count(), 1u);
    EXPECT_FLOAT_EQ(target_.get_value(), 0.75f);
}

TEST_F(route_test, an_invalid_formula_from_a_file_is_reported_once_and_replaced)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    TiXmlElement inner("InnerWidget");
    inner.SetAttribute("id", "000001");
    TiXmlElement route_element("Route");
    route_element.SetAttribute("Function", "x +* 2");
    route_element.SetAttribute("from_id", "000001");
    route_element.SetAttribute("to_id", "000002");
    // TinyXML inserts a copy of the element, so its attributes have to be set before this call.
    inner.InsertEndChild(route_element);

    // The dialog is expected once and answered with Yes; a missing or a second dialog would fail
    // the test.
    wxTEST_DIALOG(source_.load_xml(&inner, registry().new_load_offset()),
                  wxExpectModal<qvl_messagebox>(wxID_YES));

    ASSERT_EQ(source_.route_out_count(), 1u);
    EXPECT_EQ(source_.get_route_out(0)->get_expression(), qvl_route::default_expression);
    // Saving again shows that the replacement, not the broken text, goes into the file.
    TiXmlElement saved("Parent");
    source_.save_xml(saved);
    EXPECT_STREQ(saved.FirstChildElement("InnerWidget")->FirstChildElement("Route")->Attribute("Function"),
                 "1.0 * x");
}

TEST_F(route_test, a_widget_loaded_again_keeps_one_route_of_each_kind)
{
    qvl_test_widget named;
    named.set_name("master");
    TiXmlElement document("Set");
    {
        qvl_test_widget owner;
        qvl_test_widget other;
        owner.add_route_to(qvl_ptr<qvl_widget>(&other));
        named.add_route_to(qvl_ptr<qvl_widget>(&owner));
        ASSERT_TRUE(owner.get_route_out(0)->set_expression("1.0 - x"));
        owner.save_xml(document);
        other.save_xml(document);
    }
    registry().delete_queued();
    ASSERT_EQ(named.route_out_count(), 0u);

    qvl_test_widget owner;
    qvl_test_widget other;
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        // Both widgets share one offset, so the file id in the owner's route leads to the other
        // widget of the same load. A new offset for each round keeps the loads apart.
        const int64_t offset = registry().new_load_offset();
        const TiXmlElement* first = document.FirstChildElement("InnerWidget");
        owner.load_xml(first, offset);
        // The owner was saved first, so its element comes first and the other widget's is the next
        // sibling.
        other.load_xml(first->NextSiblingElement("InnerWidget"), offset);
        registry().update_widgets();
        // The second load meets the routes of the first, so the counts are read after an update
        // and a deletion pass; one route of each kind must remain.
        registry().delete_queued();
        ASSERT_EQ(owner.route_out_count(), 1u);
        ASSERT_EQ(owner.route_in_count(), 1u);
        EXPECT_EQ(named.route_out_count(), 1u);
        EXPECT_EQ(other.route_in_count(), 1u);
        EXPECT_EQ(owner.get_route_out(0)->get_target().get(), &other);
        EXPECT_EQ(owner.get_route_out(0)->get_expression(), "1.0 - x");
        EXPECT_EQ(owner.get_route_in(0)->get_source().get(), &named);
    }
}
