#pragma once
// The temporary files and folders of a running instance of the program are
// locked (flock) by it for as long as it works with them. A killed or
// crashed instance leaves them behind unlocked, and a later start removes
// them: temporary copies of files being replaced ("<file>.XXXXXX.qvltmp"
// beside the file) and private temporary folders ("quorvelle-XXXXXX" in the
// system's temporary folder). What another running instance holds stays.
#include <string>
#include <vector>

// Creates a temporary copy for the target, "<target>.XXXXXX.qvltmp",
// exclusively, readable by the owner alone and closed on exec, and locks it
// for this instance; its name goes to temporary. The descriptor, -1 (errno
// set) when it cannot; closing it ends the lock.
int create_temporary_copy(const std::string& target, std::string& temporary);

// Makes a folder of the pattern (ending in "XXXXXX", mode 0700) and locks it
// for this instance; the pattern becomes its name. The descriptor holding
// the lock, -1 (errno set) when it cannot.
int create_locked_folder(std::string& pattern);

// The pattern of the private temporary folders in the folder.
std::string private_folder_pattern(const std::string& temp_folder);

// Removes the folder with everything in it; links are removed, not followed.
void remove_tree(const std::string& folder);

// Removes the temporary copies in the folders (not in folders below them) and
// the private temporary folders in temp_folder that no running instance
// holds, and only those of this user.
void remove_leftovers(const std::vector<std::string>& copy_folders, const std::string& temp_folder);

// The same for the folders where the program writes: the settings folder,
// the user's data folder and the folders in it, the folders where documents
// were last saved, and the system's temporary folder.
void remove_leftovers_of_ended_instances();
