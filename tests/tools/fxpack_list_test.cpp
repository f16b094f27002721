// The pack list that a pack server sends: which lines name packs that may be
// downloaded, with which digest.
#include "dialogs/tools/qvl_fxpack_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A SHA-256 digest written in hex has 64 digits.
const std::string digest_a(64, 'a');

} // namespace

TEST(fxpack_list, takes_plain_pack_names_with_an_optional_digest)
{
    struct line_case {
        std::string line;
        bool valid;
        std::string name;
        std::string sha256;
    };
    // A rejected line still yields an entry, whose name holds the line's text, so a digest of 63
    // digits stays part of the name. That text is cut at 255 characters: 300 letters plus
    // ".fxpack" come back as 255 letters. Accepted digests come back in lower case, as the row
    // with "F" shows, and blanks around a name are dropped.
    const line_case cases[] = {
        {"blur.fxpack", true, "blur.fxpack", ""},
        {"Blur-2_x.v1.fxpack \t" + std::string(64, 'F'), true, "Blur-2_x.v1.fxpack", std::string(64, 'f')},
        {"pack12.fxpack " + digest_a, true, "pack12.fxpack", digest_a},
        {"  spaced.fxpack  ", true, "spaced.fxpack", ""},
        {"_inactive.fxpack", true, "_inactive.fxpack", ""},
        {"blur.fxpack " + std::string(63, 'a'), false, "blur.fxpack " + std::string(63, 'a'), ""},
        {"blur.fxpack " + digest_a + " more", false, "blur.fxpack " + digest_a + " more", ""},
        {"../evil.fxpack", false, "../evil.fxpack", ""},
        {"sub/evil.fxpack", false, "sub/evil.fxpack", ""},
        {".hidden.fxpack", false, ".hidden.fxpack", ""},
        {"sys_blur.fxpack", false, "sys_blur.fxpack", ""},
        {"0-No-Effect.fxpack", false, "0-No-Effect.fxpack", ""},
        {"_sys_blur.fxpack", false, "_sys_blur.fxpack", ""},
        {"_0-No-Effect.fxpack", false, "_0-No-Effect.fxpack", ""},
        {"blur.zip", false, "blur.zip", ""},
        {".fxpack", false, ".fxpack", ""},
        {"caf\xC3\xA9.fxpack", false, "caf\xC3\xA9.fxpack", ""},
        {std::string(300, 'a') + ".fxpack", false, std::string(255, 'a'), ""},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<qvl_fxpack_list::entry> entries = qvl_fxpack_list::read(c.line + "\n");
        // Has to stop the test here, since the checks below read entries[0].
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].valid, c.valid);
        EXPECT_EQ(entries[0].name.utf8_string(), c.name);
        EXPECT_EQ(entries[0].sha256, c.sha256);
    }
}

TEST(fxpack_list, any_line_end_ends_a_line_and_blank_lines_are_skipped)
{
    // The text opens with a UTF-8 byte order mark, which must not end up in the first name. The
    // literal is split because the "a" that follows would otherwise be read as another hex digit
    // of \xBF.
    const std::vector<qvl_fxpack_list::entry> entries =
        qvl_fxpack_list::read("\xEF\xBB\xBF" "a.fxpack\r\nb.fxpack\rc.fxpack\n\n \t\nd.fxpack");
    std::vector<std::string> names;
    for (const qvl_fxpack_list::entry& entry : entries)
        names.push_back(entry.name.utf8_string());
    EXPECT_EQ(names, (std::vector<std::string>{"a.fxpack", "b.fxpack", "c.fxpack", "d.fxpack"}));
}

TEST(fxpack_list, reads_no_further_than_its_limit)
{
    std::string text;
    // Stops at the first length that reaches the limit, at most 8 bytes past it since a line has
    // 9. The line added afterwards therefore begins at or beyond the limit.
    while (text.size() < qvl_fxpack_list::max_bytes)
        text += "a.fxpack\n";
    text += "beyond.fxpack\n";
    const std::vector<qvl_fxpack_list::entry> entries = qvl_fxpack_list::read(text);
    EXPECT_EQ(entries.back().name, "a.fxpack");
}
