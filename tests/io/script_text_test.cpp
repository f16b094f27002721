/*
 * Checks that encode_script_text and decode_script_text bring a script back unchanged as base64
 * text over LZF data. The decoder must also read the older packing, which old_packing rebuilds
 * here, and must answer an empty text for input that is damaged or unpacks to too much. The round
 * trip runs under the C locale, so a conversion that relied on the locale would lose the
 * characters beyond ASCII.
 */
#include "io/qvl_scripttext.h"

#include <gtest/gtest.h>
#include <liblzf/lzf.h>
#include <wx/base64.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

// The C locale, whose multibyte conversion knows no character beyond ASCII,
// for the life of the object.
class c_locale {
public:
    // The name is copied into a string because a later setlocale call may overwrite the text its
    // pointer refers to.
    c_locale() : previous_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C"); }
    ~c_locale() { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

// The packing of earlier files: the bytes of the text followed by zero bytes
// up to twice its length in characters, compressed into as many bytes.
wxString old_packing(const std::string& bytes, size_t characters)
{
    // Bytes past twice the character count are cut off, as 10 ticks of three bytes each would be:
    // 30 bytes in a buffer of 20.
    std::vector<char> buffer(2 * characters, '\0');
    std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), buffer.size()), buffer.begin());
    std::vector<char> packed(buffer.size());
    // lzf_compress returns 0 when the result does not fit the output buffer, which is as large as
    // the input.
    const unsigned int length = lzf_compress(buffer.data(), unsigned(buffer.size()), packed.data(), unsigned(packed.size()));
    return length == 0 ? wxString() : wxBase64Encode(packed.data(), length);
}

} // namespace

TEST(script_text, scripts_of_every_length_and_alphabet_come_back_under_the_c_locale)
{
    c_locale locale;
    const std::string hundred(100, 'q');
    wxString long_script;
    // The line has 22 characters, so the loop stops at 10010 and the cut leaves exactly 10000,
    // ending inside a line.
    while (long_script.length() < 10000)
        long_script += wxString::FromUTF8("x = x + 1; // ✓ grüße\n");
    long_script.Truncate(10000);
    // The line of ticks has 13 characters but 33 bytes, more than the 26 that the older packing
    // had room for. The shortest scripts give LZF nothing to repeat.
    const wxString scripts[] = {
        "x=1;",
        wxString::FromUTF8("// ✓✓✓✓✓✓✓✓✓✓"),
        hundred,
        long_script,
        "a",
    };
    for (const wxString& script : scripts) {
        const wxString packed = encode_script_text(script);
        EXPECT_FALSE(packed.empty()) << script.length();
        // The decoder refuses a packed text with a line break after it, so the encoder must not
        // produce one.
        EXPECT_EQ(packed.Find('\n'), wxNOT_FOUND);
        EXPECT_EQ(decode_script_text(packed), script) << script.length();
    }
    EXPECT_EQ(encode_script_text(""), "");
}

TEST(script_text, the_older_packing_still_reads)
{
    const std::string hundred(100, 'k');
    EXPECT_EQ(decode_script_text(old_packing(hundred, 100)), hundred);
    EXPECT_EQ(decode_script_text(old_packing("function on_trigger(v) {}", 25)), "function on_trigger(v) {}");
    // 20 characters make 22 bytes, as the tick takes three; the buffer of 40 holds them all, and
    // the zero bytes after them must not come back as text.
    const std::string ticks = "aaaa✓aaaaaaaaaaaaaaa";
    EXPECT_EQ(decode_script_text(old_packing(ticks, 20)), wxString::FromUTF8(ticks.c_str()))
        << "its bytes fit twice the characters";
}

TEST(script_text, text_that_is_no_packed_script_gives_none)
{
    const wxString packed = encode_script_text("x=1;");
    const std::string lzf_garbage = "\xff\xff\xff\xff\xff\xff";
    // The cases fail at different stages: base64 with a character outside its alphabet or a
    // trailing line break, then valid base64 whose first LZF byte, 0xff, asks for a back reference
    // to before the start of the output, and last a sound LZF run of the two bytes ff fe, which
    // are not UTF-8.
    const wxString cases[] = {
        "",
        "not base64!",
        packed.Left(packed.length() - 2) + "*=",
        packed + "\n",
        wxBase64Encode(lzf_garbage.data(), lzf_garbage.size()),
        wxBase64Encode("\x01\xff\xfe", 3),
    };
    for (const wxString& text : cases)
        EXPECT_EQ(decode_script_text(text), "") << text;
}

TEST(script_text, a_script_beyond_the_largest_unpacks_to_none)
{
    // A run of zero bytes packs small: LZF repeats it with back references.
    std::vector<char> zeros(qvl_max_script_bytes + 1, 'z');
    std::vector<char> packed(zeros.size());
    const unsigned int length = lzf_compress(zeros.data(), unsigned(zeros.size()), packed.data(), unsigned(packed.size()));
    // Without this a failed compression would pass the test, since a packed text of no bytes
    // decodes to none anyway.
    ASSERT_GT(length, 0u);
    EXPECT_EQ(decode_script_text(wxBase64Encode(packed.data(), length)), "");
}
