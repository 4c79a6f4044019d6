// Downloads: a file the page hands to the web view (a link with a download name, as the export
// does) is saved without asking into the user's download folder, under the page's name made safe;
// a name already taken gets " (1)", " (2)"… before its extension, and no existing file is ever
// opened for writing. When the file is written, or the download fails, the page is told by the
// window event "docs-desktop:download" whose detail is {outcome: "saved" | "failed", name}.
//
// Thread rules: the naming functions are pure or touch only the file system; Downloads lives on
// the main thread, where WebKit emits its download signals.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "util/result.h"

namespace qv {

// True for the address of a file the app's own page made for downloading
// ("blob:app://localhost/…").
bool is_page_download(std::string_view uri);

// The name a download is saved under: the page's name as valid UTF-8 without path separators
// (each becomes a blank), control characters or leading dots, so that it always names a visible
// file inside the folder; when nothing but dots and white space is left before the extension,
// "Untitled document" with that extension.
std::string download_file_name(std::string_view suggested);

// `name` as it is when it has an extension, else with the one of the download's media type
// ("text/markdown" → ".md", "text/html" → ".html", any other text → ".txt", anything else →
// ".bin"): the web view leaves out a page's name that it cannot use, and a file without an
// extension would not open in the program it was made for.
std::string with_extension(std::string_view name, std::string_view media_type);

// `name` with " (n)" before its extension ("notes.md", 2 → "notes (2).md"; 0 → the name itself),
// cut by whole characters before the extension so that it fits a file name's 255 bytes.
std::string numbered_file_name(std::string_view name, int n);

// Creates a new empty file in `folder` under `name`, or under the first numbered form of it that
// is free; never opens a file that exists. Answers the file's path.
Result<std::string> create_download_file(const std::string& folder, std::string_view name);

// The user's download folder (GLib's, from user-dirs.dirs, else ~/Downloads), created when missing.
Result<std::string> download_folder();

// Saves every download of `context` and tells the page in `view` how it went.
class Downloads {
 public:
  Downloads(WebKitWebContext* context, WebKitWebView* view);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

 private:
  struct Running;  // one download, from its start to its end

  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, Running* run);
  static void on_failed(WebKitDownload*, GError* error, Running* run);
  static void on_finished(WebKitDownload*, Running* run);
  void report_failure(Running& run, const std::string& reason);
  void tell_page(const char* outcome, const std::string& name);

  WebKitWebContext* context_;
  WebKitWebView* view_;
  gulong started_id_ = 0;
};

}  // namespace qv
