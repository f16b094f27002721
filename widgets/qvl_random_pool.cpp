#include "widgets/qvl_random_pool.h"

#include <wx/tokenzr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Optional leading blanks and sign, then digits to the very end.
bool whole_number(const wxString& text, int64_t& number)
{
    const std::string s = text.ToStdString();
    size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos)
        return false;
    if (s[i] == '+' || s[i] == '-')
        ++i;
    if (i == s.size() || s.find_first_not_of("0123456789", i) != std::string::npos)
        return false;
    errno = 0;
    const long long value = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return false;
    number = value;
    return true;
}

// Pools draw the values of integer controls.
bool fits_a_value(int64_t number)
{
    return number >= INT32_MIN && number <= INT32_MAX;
}

// Splits at the separator, keeping empty parts but a last one ("5-" is one
// part).
wxArrayString parts_of(const wxString& text, const char* separator)
{
    return wxStringTokenize(text, separator, wxTOKEN_RET_EMPTY);
}

// Appends the item's numbers to the pool; a malformed item appends nothing.
void add_item(const wxString& item, std::vector<int32_t>& pool)
{
    const wxArrayString counted = parts_of(item, "x");
    if (counted.size() != 1 && counted.size() != 2)
        return;
    int64_t count = 1;
    if (counted.size() == 2 && !whole_number(counted[0], count))
        return;
    // Without a count the range is the whole item ("2x" reads as no number).
    const wxArrayString bounds = parts_of(counted.size() == 2 ? counted[1] : item, "-");
    if (bounds.size() != 1 && bounds.size() != 2)
        return;
    int64_t a = 0;
    int64_t b = 0;
    if (!whole_number(bounds[0], a) || !whole_number(bounds.Last(), b) || !fits_a_value(a) || !fits_a_value(b))
        return;
    if (b < a)
        std::swap(a, b);
    for (int64_t k = 0; k < count && pool.size() < random_pool_capacity; ++k) {
        const int64_t number = a == b ? a : a + static_cast<int64_t>(std::rand()) % (b - a + 1);
        pool.push_back(static_cast<int32_t>(number));
    }
}

} // namespace

int32_t pick_value_from_spec(const wxString& spec)
{
    std::vector<int32_t> pool;
    for (const wxString& item : wxStringTokenize(spec, ",", wxTOKEN_STRTOK))
        add_item(item, pool);
    if (pool.empty())
        return 0;
    for (size_t i = 1; i < pool.size(); ++i)
        std::swap(pool[i], pool[static_cast<size_t>(std::rand()) % (i + 1)]);
    return pool.front();
}
