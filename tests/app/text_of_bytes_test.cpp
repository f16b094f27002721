/*
 * Checks how bytes of unknown encoding become text, through both the std::string and the C string
 * form, which must agree on every case of the table. Results are compared as UTF-8.
 */
#include "core/qvl_text_of_bytes.h"

#include <gtest/gtest.h>

#include <string>

// Text from outside reads as UTF-8; each byte that is no part of a UTF-8
// character is named as "\xHH", the characters around it kept.
TEST(text_of_bytes, names_every_byte_that_is_no_utf8_and_keeps_the_characters)
{
    // The stray continuation case splits its literal because a hex escape would otherwise take the
    // following b as another digit.
    const struct {
        const char* name;
        std::string bytes;
        const char* shown; // UTF-8
    } cases[] = {
        {"plain", "/home/show/demo.qvs", "/home/show/demo.qvs"},
        {"characters of two to four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5"},
        {"bytes of no character", "/tmp/\xff\xfe.qvs", "/tmp/\\xff\\xfe.qvs"},
        {"a lead byte at the end", "layout\xc3", "layout\\xc3"},
        {"a lead byte before a plain one", "\xc3.qvlkeystone2", "\\xc3.qvlkeystone2"},
        {"a character cut short", "\xe2\x82x", "\\xe2\\x82x"},
        {"a stray continuation byte", "a\x80" "b", "a\\x80b"},
        {"an overlong form", "\xc0\xaf", "\\xc0\\xaf"},
        {"an overlong form of three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"Latin-1 among UTF-8", "\xe9t\xc3\xa9", "\\xe9t\xc3\xa9"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qvl_text_of_bytes(c.bytes).utf8_string(), c.shown);
        EXPECT_EQ(qvl_text_of_bytes(c.bytes.c_str()).utf8_string(), c.shown);
    }
    // A null pointer gives empty text.
    EXPECT_EQ(qvl_text_of_bytes(nullptr), wxString());
    // The explicit length 3 carries the zero byte and what follows it. The result has 6 bytes: a,
    // the zero byte, and the four characters that name the last byte.
    EXPECT_EQ(qvl_text_of_bytes(std::string("a\0\xff", 3)).utf8_string(), std::string("a\0\\xff", 6))
        << "up to its length";
}
