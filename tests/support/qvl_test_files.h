#pragma once
// Files read whole by tests: any file, and the files of the source tree (the
// shipped resources folder, the fuzz targets' seed corpora).
#include <string>

// The bytes of the file; empty when it cannot be read.
std::string qvl_read_file(const std::string& path);

// The bytes of a file of the source tree's resources folder.
std::string shipped_resource(const std::string& relative);

// The bytes of a file of the source tree, named from its top folder.
std::string qvl_source_file(const std::string& relative);

// A settings document (config.xml) holding the given elements below its
// Configuration0.
std::string qvl_settings_document(const std::string& body);

// A keystone layout of one plain surface of 2 x 2 pivots whose 3DS scene is
// the file.
std::string qvl_keystone_layout_with_scene(const std::string& scene_file);
