/*
 * Reads whole files as bytes and builds small XML documents for tests. The source tree is found
 * through the resources path set at build time, and its top folder is taken as the parent of that
 * path.
 */
#include "tests/support/qvl_test_files.h"

#include <fstream>
#include <iterator>

std::string qvl_read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string shipped_resource(const std::string& relative)
{
    return qvl_read_file(std::string(QVL_SOURCE_RESOURCES) + "/" + relative);
}

std::string qvl_source_file(const std::string& relative)
{
    return qvl_read_file(std::string(QVL_SOURCE_RESOURCES) + "/../" + relative);
}

std::string qvl_settings_document(const std::string& body)
{
    // The body goes in as it stands, so it must already be well-formed XML.
    return "<QuorvelleConfiguration20><Configuration0>" + body + "</Configuration0></QuorvelleConfiguration20>";
}

std::string qvl_keystone_layout_with_scene(const std::string& scene_file)
{
    // The four corner pivots form a unit square around the centre, each coordinate being u or v
    // less 0.5: u 1 and v 0 lie at 0.5, -0.5. The file name is not escaped, so it must hold no
    // quotes or ampersands.
    return "<QuorvelleKeystone2File Version=\"2008\">"
           "<Keystone2Element inumpivots=\"2\" type=\"0\" mesh_file=\"" +
           scene_file +
           "\"><Pivot transX=\"0.5\" transY=\"0.5\"/>"
           "<Keystone2Pivot u_coord=\"0\" v_coord=\"0\"><Pivot transX=\"-0.5\" transY=\"-0.5\"/></Keystone2Pivot>"
           "<Keystone2Pivot u_coord=\"0\" v_coord=\"1\"><Pivot transX=\"-0.5\" transY=\"0.5\"/></Keystone2Pivot>"
           "<Keystone2Pivot u_coord=\"1\" v_coord=\"0\"><Pivot transX=\"0.5\" transY=\"-0.5\"/></Keystone2Pivot>"
           "<Keystone2Pivot u_coord=\"1\" v_coord=\"1\"><Pivot transX=\"0.5\" transY=\"0.5\"/></Keystone2Pivot>"
           "</Keystone2Element></QuorvelleKeystone2File>";
}
