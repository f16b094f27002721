/*
 * Builds a gettext catalogue in memory and installs it as the process's translations. The
 * constructor turns the text pairs into the bytes of a catalogue file, and a loader hands these to
 * wxWidgets when the domain is added, so no file is needed. The destructor takes the translations
 * away again.
 */
#include "tests/playlist/qvl_test_catalogue.h"

#include <wx/arrstr.h>
#include <wx/translation.h>

#include <algorithm>
#include <cstdint>

namespace {

const char* const catalogue_language = "de";
const char* const catalogue_domain = "qvl_test";
// The header entry of a catalogue: its texts are UTF-8.
const char* const catalogue_header = "Content-Type: text/plain; charset=UTF-8\n";

void append_word(std::string& bytes, uint32_t word)
{
    // Lowest byte first: 0x950412de is written as de 12 04 95.
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((word >> shift) & 0xFF);
}

// A catalogue file in the machine object format of gettext: a header, the
// tables of the originals and the translations (length, offset), the texts.
std::string catalogue_bytes(std::vector<std::pair<std::string, std::string>> entries)
{
    const uint32_t magic = 0x950412de;
    const uint32_t header_bytes = 28;
    entries.emplace_back("", catalogue_header);
    // The format wants the originals in order, since readers may search them by halves; the
    // header's empty original comes first.
    std::sort(entries.begin(), entries.end());
    const auto count = static_cast<uint32_t>(entries.size());
    const uint32_t originals = header_bytes;
    const uint32_t translations = originals + 8 * count;
    // Each table takes 8 bytes an entry. One translation plus the header makes 2 entries: tables
    // at 28 and 44, texts from 60.
    uint32_t text_at = translations + 8 * count;
    std::string bytes;
    for (uint32_t word : {magic, 0u, count, originals, translations, 0u, 0u})
        append_word(bytes, word);
    std::string texts;
    for (bool translated : {false, true}) {
        for (const auto& [original, translation] : entries) {
            const std::string& text = translated ? translation : original;
            append_word(bytes, static_cast<uint32_t>(text.size()));
            append_word(bytes, text_at);
            texts += text + '\0';
            // The offset steps over the closing zero byte, which the stored length leaves out.
            text_at += static_cast<uint32_t>(text.size() + 1);
        }
    }
    return bytes + texts;
}

class memory_loader : public wxTranslationsLoader {
public:
    explicit memory_loader(std::string bytes) : bytes_(std::move(bytes)) {}

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override
    {
        // The buffer borrows bytes_ without copying, so the loader must outlive its use.
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(bytes_.data(), bytes_.size()),
                                            domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        wxArrayString languages;
        languages.Add(catalogue_language);
        return languages;
    }

private:
    std::string bytes_;
};

} // namespace

qvl_test_catalogue::qvl_test_catalogue(const std::vector<std::pair<std::string, std::string>>& translations)
{
    auto* catalogues = new wxTranslations;
    // The translations object takes ownership of the loader. Loader and language must be set
    // before AddCatalog, which loads through them.
    catalogues->SetLoader(new memory_loader(catalogue_bytes(translations)));
    catalogues->SetLanguage(catalogue_language);
    catalogues->AddCatalog(catalogue_domain);
    wxTranslations::Set(catalogues);
}

qvl_test_catalogue::~qvl_test_catalogue()
{
    wxTranslations::Set(nullptr);
}
