/*
 * Checks that widgets written to XML come back with the same boxes, values and routes. A small
 * tree of widgets is saved to text and loaded into new objects under a load offset that marks
 * which document they came from. Routes between widgets of one document are checked after
 * update_widgets(), which also carries the values across; routes to named widgets are checked
 * straight after loading. The tests rely on a registry that hands out ids from 0.
 */
#include "core/qvl_utils.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_route.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A widget that saves its value and its box and those of its children: a
// "Node" element with a value attribute, the "InnerWidget" element and the
// children's "Node" elements.
class tree_widget : public qvl_test_widget {
public:
    // The new widget belongs to kids; the returned pointer stays valid while this parent lives,
    // since a growing vector moves the unique_ptrs and not the widgets.
    tree_widget* add_kid(float x1, float y1, float x2, float y2, float value)
    {
        kids.push_back(std::make_unique<tree_widget>());
        tree_widget* kid = kids.back().get();
        add_child("node", qvl_ptr<qvl_widget>(kid));
        kid->set_bbox(x1, y1, x2, y2);
        kid->set_value(value);
        return kid;
    }

    void save_xml(TiXmlElement& parent) override
    {
        TiXmlElement node("Node");
        node.SetAttribute("value", format_xml_double(get_value()));
        // Calls the base version by name to add the box, id and routes as an "InnerWidget" element
        // inside this node, beside the children's nodes.
        qvl_widget::save_xml(node);
        for (const auto& kid : kids)
            kid->save_xml(node);
        // TinyXML inserts a copy, so the node has to be complete by now; anything added to it
        // afterwards would be lost.
        parent.InsertEndChild(node);
    }

    // The node itself must not be null, but its "InnerWidget" may be missing, since the base
    // version accepts null.
    void load_xml(const TiXmlElement* node, int64_t load_offset) override
    {
        double value = 0;
        parse_xml_double(node->Attribute("value"), value);
        set_value(static_cast<float>(value));
        qvl_widget::load_xml(node->FirstChildElement("InnerWidget"), load_offset);
        // Looks at direct children only; deeper nodes are left to the recursive call. Each kid
        // starts with the box (0, 0)-(1, 1), whose values the saver leaves out, so an absent
        // attribute ends up right. All of the tree shares one load offset.
        for (const TiXmlElement* child = node->FirstChildElement("Node"); child;
             child = child->NextSiblingElement("Node"))
            add_kid(0, 0, 1, 1, 0)->load_xml(child, load_offset);
    }

    // Owns the children. Their order is the order in the document, which lets a copy be compared
    // index by index.
    std::vector<std::unique_ptr<tree_widget>> kids;
};

class widgetxml_test : public qvl_registry_test {
protected:
    // The document text of the tree.
    static std::string saved(tree_widget& root)
    {
        TiXmlElement show("Show");
        root.save_xml(show);
        TiXmlPrinter printer;
        show.Accept(&printer);
        return printer.CStr();
    }

    // A new tree from the document text, loaded under its own offset.
    std::unique_ptr<tree_widget> loaded(const std::string& text)
    {
        TiXmlDocument document;
        document.Parse(text.c_str());
        auto root = std::make_unique<tree_widget>();
        // Skips the "Show" wrapper that saved() adds. A fresh offset for each call keeps equal ids
        // from different texts apart.
        root->load_xml(document.RootElement()->FirstChildElement("Node"), registry().new_load_offset());
        return root;
    }

    // root (0, 0)-(17, 10), value 0.1
    //   a (1, 1)-(3, 2) 0.25, with a route to b
    //   b (4, 1)-(6, 2) 0.5
    //     c (4.5, 1.25)-(5, 1.75) 0.75
    static std::unique_ptr<tree_widget> sample_tree()
    {
        auto root = std::make_unique<tree_widget>();
        root->set_bbox(0, 0, 17, 10);
        // 0.1 has no exact binary form, unlike the other values, so it also tries the conversion
        // to text and back.
        root->set_value(0.1f);
        tree_widget* a = root->add_kid(1, 1, 3, 2, 0.25f);
        tree_widget* b = root->add_kid(4, 1, 6, 2, 0.5f);
        b->add_kid(4.5f, 1.25f, 5, 1.75f, 0.75f);
        a->add_route_to(qvl_ptr<qvl_widget>(b));
        return root;
    }
};

// Compares boxes, values and shape, but not routes. The assertion on the child count returns from
// this call at once, which keeps the loop from indexing children the copy lacks.
void expect_same_tree(const tree_widget& original, const tree_widget& copy)
{
    const qvl_floatrect& a = original.get_box();
    const qvl_floatrect& b = copy.get_box();
    EXPECT_FLOAT_EQ(a.x1, b.x1);
    EXPECT_FLOAT_EQ(a.y1, b.y1);
    EXPECT_FLOAT_EQ(a.x2, b.x2);
    EXPECT_FLOAT_EQ(a.y2, b.y2);
    EXPECT_FLOAT_EQ(original.get_value(), copy.get_value());
    ASSERT_EQ(original.kids.size(), copy.kids.size());
    for (size_t i = 0; i < original.kids.size(); ++i)
        expect_same_tree(*original.kids[i], *copy.kids[i]);
}

std::string inner_widget_of(qvl_widget& widget)
{
    // Prints only the first element the widget writes, so the widget must write at least one.
    TiXmlElement parent("Parent");
    widget.save_xml(parent);
    TiXmlPrinter printer;
    parent.FirstChildElement()->Accept(&printer);
    return printer.CStr();
}

} // namespace

TEST_F(widgetxml_test, inner_widget_holds_the_id_and_the_box_values_that_differ)
{
    std::vector<std::unique_ptr<qvl_test_widget>> widgets;
    // Eight widgets take the ids 0 to 7, so the last one shows the padding to six digits.
    for (int i = 0; i < 8; ++i)
        widgets.push_back(std::make_unique<qvl_test_widget>());
    EXPECT_EQ(inner_widget_of(*widgets[7]), "<InnerWidget id=\"000007\" />\n");
    // Only x2 differs from the default box (0, 0)-(1, 1), so it alone is written. In the next case
    // x2 is 1 and is the one left out.
    widgets[7]->set_bbox(0, 0, 0.5f, 1);
    EXPECT_EQ(inner_widget_of(*widgets[7]), "<InnerWidget id=\"000007\" bboxx2=\"0.5\" />\n");
    widgets[6]->set_bbox(0.25f, -1, 1, 2);
    EXPECT_EQ(inner_widget_of(*widgets[6]), "<InnerWidget id=\"000006\" bboxx1=\"0.25\" bboxy1=\"-1\" bboxy2=\"2\" />\n");
}

TEST_F(widgetxml_test, a_missing_element_or_id_changes_nothing)
{
    qvl_test_widget widget;
    widget.set_bbox(1, 2, 3, 4);
    widget.load_xml(nullptr, 5);
    EXPECT_FLOAT_EQ(widget.get_box().x2, 3);
    EXPECT_EQ(widget.get_load_offset(), 0);
    // Without an id the box and the offset are still taken over: y2 becomes 4.5 and x1 stays 1.
    // The widget just cannot be looked up, and the absent id does not count as id 0.
    TiXmlElement element("InnerWidget");
    element.SetAttribute("bboxy2", "4.5");
    widget.load_xml(&element, 6);
    EXPECT_FLOAT_EQ(widget.get_box().y2, 4.5f);
    EXPECT_FLOAT_EQ(widget.get_box().x1, 1);
    EXPECT_EQ(widget.get_load_offset(), 6);
    EXPECT_FALSE(registry().find_loaded(0, 6));
}

TEST_F(widgetxml_test, a_saved_tree_loads_back_with_its_boxes_values_and_links)
{
    std::unique_ptr<tree_widget> original = sample_tree();
    const std::string text = saved(*original);

    std::unique_ptr<tree_widget> copy = loaded(text);

    expect_same_tree(*original, *copy);
    tree_widget& a = *copy->kids[0];
    tree_widget& b = *copy->kids[1];
    ASSERT_EQ(a.route_out_count(), 1u);
    // In the text a comes before b, so the route is read before its target exists. After the
    // update it points to the copy's own b, whose saved 0.5 has given way to a's 0.25.
    registry().update_widgets();
    EXPECT_EQ(a.get_route_out(0)->get_target().get(), &b);
    EXPECT_EQ(b.route_in_count(), 1u);
    EXPECT_FLOAT_EQ(b.get_value(), 0.25f);
}

TEST_F(widgetxml_test, two_documents_loaded_in_one_frame_keep_their_links_apart)
{
    std::unique_ptr<tree_widget> original = sample_tree();
    const std::string text = saved(*original);
    original.reset();
    registry().delete_queued(); // the original's route

    std::unique_ptr<tree_widget> first = loaded(text);
    std::unique_ptr<tree_widget> second = loaded(text);
    // Both trees carry the same saved ids, so only these two values can reveal a link that crossed
    // into the other tree.
    first->kids[0]->set_value(0.125f);
    second->kids[0]->set_value(0.875f);
    registry().update_widgets();

    EXPECT_FLOAT_EQ(first->kids[1]->get_value(), 0.125f);
    EXPECT_FLOAT_EQ(second->kids[1]->get_value(), 0.875f);
    EXPECT_EQ(first->kids[0]->get_route_out(0)->get_target().get(), first->kids[1].get());
    EXPECT_EQ(second->kids[0]->get_route_out(0)->get_target().get(), second->kids[1].get());
}

TEST_F(widgetxml_test, routes_with_named_ends_load_back_by_name)
{
    qvl_test_widget named_source;
    named_source.set_name("/qvl/beatslider");
    qvl_test_widget named_target;
    named_target.set_name("/qvl/render/opacity");
    qvl_test_widget middle;
    named_source.add_route_to(qvl_ptr<qvl_widget>(&middle));
    middle.add_route_to(qvl_ptr<qvl_widget>(&named_target));
    middle.get_route_out(0)->set_expression("1.0 - x");

    TiXmlElement parent("Parent");
    middle.save_xml(parent);
    qvl_test_widget reloaded;
    reloaded.load_xml(parent.FirstChildElement("InnerWidget"), registry().new_load_offset());

    // No update is run first: both named ends already exist when the widget is loaded. The source
    // then has two routes out, one to the saved widget and one to the reloaded one.
    ASSERT_EQ(reloaded.route_out_count(), 1u);
    ASSERT_EQ(reloaded.route_in_count(), 1u);
    EXPECT_EQ(reloaded.get_route_out(0)->get_target().get(), &named_target);
    EXPECT_EQ(reloaded.get_route_out(0)->get_expression(), "1.0 - x");
    EXPECT_EQ(reloaded.get_route_in(0)->get_source().get(), &named_source);
    EXPECT_EQ(named_source.route_out_count(), 2u);
}

TEST_F(widgetxml_test, a_route_out_of_the_widget_with_id_0_survives_loading)
{
    auto first = std::make_unique<qvl_test_widget>();
    auto second = std::make_unique<qvl_test_widget>();
    // The test is about id 0, so it stops here if the registry numbers widgets differently.
    ASSERT_EQ(first->get_id(), 0u);
    first->add_route_to(qvl_ptr<qvl_widget>(second.get()));
    TiXmlElement document("Show");
    first->save_xml(document);
    second->save_xml(document);
    // The saved widgets go before loading, so the new route cannot attach to them.
    first.reset();
    second.reset();

    // Both elements come from one document and must share an offset, or the route would not find
    // its target.
    const int64_t offset = registry().new_load_offset();
    qvl_test_widget source;
    qvl_test_widget target;
    source.load_xml(document.FirstChildElement("InnerWidget"), offset);
    target.load_xml(document.FirstChildElement("InnerWidget")->NextSiblingElement("InnerWidget"), offset);
    source.set_value(0.5f);
    registry().update_widgets();
    ASSERT_EQ(source.route_out_count(), 1u);
    EXPECT_EQ(source.get_route_out(0)->get_target().get(), &target);
    EXPECT_FLOAT_EQ(target.get_value(), 0.5f);
}
