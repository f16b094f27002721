#pragma once
// A translation catalogue for the life of the object: wxGetTranslation gives
// the translations given here (the process has no translations of its own
// while it lives, and none afterwards).
#include <string>
#include <utility>
#include <vector>

class qvl_test_catalogue {
public:
    // Original and translated texts, in UTF-8.
    explicit qvl_test_catalogue(const std::vector<std::pair<std::string, std::string>>& translations);
    ~qvl_test_catalogue();
    qvl_test_catalogue(const qvl_test_catalogue&) = delete;
    qvl_test_catalogue& operator=(const qvl_test_catalogue&) = delete;
};
