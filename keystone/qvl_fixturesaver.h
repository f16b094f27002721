#pragma once
// Loading and saving one DMX fixture through the file dialogs ("Please
// Select a Fixture File", "*.qvl_dmx_fixture"), remembering the last fixture
// file. A fixture that was loaded is handed on to whoever shows it.
#include "core/qvl_filesaveable.h"

#include <functional>

class qvl_dmx_fixture;

class qvl_fixturesaver : public qvl_filesaveable {
public:
    // loaded runs after a fixture file was read into the fixture.
    qvl_fixturesaver(qvl_dmx_fixture& fixture, std::function<void()> loaded);

    // A failure is reported with the file and the reason: false.
    bool save_file(const wxFileName& file_name) override;
    // A file that cannot be read or holds no fixture is reported with the
    // file and the reason and leaves the fixture: false.
    bool load_file(const wxFileName& file_name) override;

private:
    qvl_dmx_fixture& fixture;
    std::function<void()> loaded;
};
