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
    return "<QuorvelleConfiguration20><Configuration0>" + body + "</Configuration0></QuorvelleConfiguration20>";
}
