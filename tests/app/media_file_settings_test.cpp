// The settings kept for each video file and picture-sequence folder opened
// (qvl_media_file_settings) hold the newest ones: a store at its bound, as
// an earlier start left it, takes the folders opened next as its newest
// entries and drops as many of its oldest, and the stop writes it so.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_media_file_settings.h"
#include "core/qvl_settings.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_preloadbank.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_expect_number_entry.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/numdlg.h>

#include <string>
#include <vector>

namespace {

// The entry names under /media/mediafilesettings/ of the settings file, in
// its order.
std::vector<std::string> stored_entries(const std::string& config)
{
    TiXmlDocument document;
    document.Parse(qvl_read_file(config).c_str());
    std::vector<std::string> names;
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* configuration = root ? root->FirstChildElement() : nullptr;
    const TiXmlElement* media = configuration ? configuration->FirstChildElement("media") : nullptr;
    const TiXmlElement* entries = media ? media->FirstChildElement("mediafilesettings") : nullptr;
    for (const TiXmlElement* entry = entries ? entries->FirstChildElement() : nullptr; entry;
         entry = entry->NextSiblingElement())
        names.push_back(entry->Value());
    return names;
}

std::string old_key(size_t n)
{
    return qvl_settings::make_key("/old/" + std::to_string(n)).utf8_string();
}

} // namespace

TEST(media_file_settings, the_store_keeps_the_entries_of_the_folders_opened_last)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    std::string entries;
    for (size_t n = 0; n < qvl_media_file_settings::most_entries; ++n)
        entries += "<" + old_key(n) + " filename=\"/old/" + std::to_string(n) +
                   "\" internal_externalcodec=\"read_as_pic\"/>";
    resources.write_settings("config.xml", qvl_settings_document("<media><mediafilesettings>" + entries +
                                                                 "</mediafilesettings></media>"));
    const std::string picture = qvl_read_file(resources.folder() + "/demo/stills/sun.png");
    wxArrayString firsts;
    for (const std::string folder : {"sequence-a", "sequence-b"}) {
        for (int frame = 1; frame <= 3; ++frame)
            resources.write_user_data(folder + "/wave_000" + std::to_string(frame) + ".png", picture);
        firsts.push_back(wxString::FromUTF8(resources.data_folder() + "/" + folder + "/wave_0001.png"));
    }
    EXPECT_EQ(qvl_run_app([&] {
                  ASSERT_TRUE(qvl_run_frames(2));
                  // Each is taken as a picture, not as a sequence: the answer is kept.
                  wxTEST_DIALOG(qvl_editor::instance()->preload_bank().import_paths(firsts),
                                wxExpectModal<wxNumberEntryDialog>(1), wxExpectModal<qvl_messagebox>(wxID_NO),
                                wxExpectModal<qvl_messagebox>(wxID_NO));
                  the_main_frame()->close_program();
              }),
              0);
    const std::vector<std::string> stored = stored_entries(resources.config_file());
    ASSERT_EQ(stored.size(), qvl_media_file_settings::most_entries);
    EXPECT_EQ(stored.front(), old_key(2)) << "the two oldest went";
    const std::string folder_key = qvl_settings::make_key(wxString::FromUTF8(resources.data_folder())).utf8_string();
    EXPECT_EQ(stored[stored.size() - 2], folder_key + "_sequence_a");
    EXPECT_EQ(stored.back(), folder_key + "_sequence_b");
}
