#pragma once
// For fuzz targets of the XML loaders: the input is parsed as the program
// parses XML from outside (the sets these elements are saved in), and the
// loader runs with a widget registry of its own and the settings in use
// (load errors are reported through them).
#include <cstddef>
#include <cstdint>
#include <functional>

class TiXmlDocument;
class qvl_widgetregistry;

// A document with a parse error still holds what was read before the error;
// the loader is given that too.
void qvl_fuzz_load_xml(const uint8_t* data, size_t size,
                       const std::function<void(const TiXmlDocument&, qvl_widgetregistry&)>& load);
