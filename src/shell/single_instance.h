// One program per user and data folder, the desktop's way: the program is a GtkApplication, and
// a second start on the same session bus hands over to the running one (whose window comes to
// the front) and ends. The bus name is that of the data folder: the identifier itself for the
// usual folder, else the identifier and a digest of the folder's path, so that a program on
// another folder (another XDG_DATA_HOME) is a program of its own and never hands over to a
// window that shows other documents. Where there is no session bus, or two starts use different
// buses, the data folder's lock (the claim hook) is the guard instead.
//
// Thread rules: any thread; reads the file system for the links.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The application id of the program that serves `data_dir`; `usual_data_dir` is where the data
// folder is without XDG_DATA_HOME. Both are compared as real paths: "a//b/" is "a/b", and a
// folder reached through a symbolic link is the folder it points to (the part of a path that
// does not exist yet is taken as written).
std::string application_id(std::string_view identifier, std::string_view data_dir,
                           std::string_view usual_data_dir);

}  // namespace qv
