#pragma once
// The text of a document whose root holds many parts, printed a share at a
// time over calls: a document as the show's state keeps it (the keystone
// layout a surface a part, the preload bank a place a part), so that no
// frame step prints a large document whole. Each part appends its elements
// to the root it is given; the text is the one TinyXML's printer makes of
// the whole document, parts in order.
//
// Main thread only.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TiXmlElement;

class qvl_parted_print {
public:
    using part = std::function<void(TiXmlElement& root)>;

    // The root as it is printed (its name and attributes, no children) and
    // the parts under it.
    qvl_parted_print(const TiXmlElement& root, std::vector<part> parts);

    // How long a call of the show's state prints.
    static constexpr std::chrono::milliseconds look_share{25};

    // Prints parts until the time is past, one at the least: the whole text
    // once the last is printed, which ends the print.
    std::optional<std::string> go_on(std::chrono::steady_clock::time_point until);
    // Goes on with the print for a look's share: the print is over, and
    // emptied, once it gives its text or a part throws (which goes on up).
    static std::optional<std::string> go_on_for_a_look(std::unique_ptr<qvl_parted_print>& print);

private:
    void print_part(const part& printed);

    std::string name_;
    std::vector<part> parts_;
    size_t next_ = 0;
    std::string text_;
};
