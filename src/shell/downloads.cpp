#include "shell/downloads.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "shell/glib_handles.h"
#include "shell/page_rules.h"
#include "util/text.h"

namespace qv {
namespace {

constexpr std::size_t kNameMaxBytes = 255;  // NAME_MAX of the file systems we write to
// A longer "extension" is a dot inside a name, not an extension.
constexpr std::size_t kExtensionMaxBytes = 32;
constexpr int kNumberedTries = 10000;
// The name of a download that leaves nothing but dots and blanks before its extension.
constexpr const char kUntitledStem[] = "Untitled document";

constexpr const char kNoticeScript[] =
    "window.dispatchEvent(new CustomEvent('docs-desktop:download', {detail: {outcome, name}}));";

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

void append_utf8(std::string& out, char32_t c) {
  char buffer[6];
  out.append(buffer, g_unichar_to_utf8(gunichar(c), buffer));
}

bool only_dots_and_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = next_scalar(text, pos);
    if (c != '.' && !is_white_space(c)) return false;
  }
  return true;
}

bool has_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (is_white_space(next_scalar(text, pos))) return true;
  }
  return false;
}

// A name cut before its extension ("notes.md" → "notes", ".md"), or the whole name when it has
// none. An extension is short and holds no white space; any other dot is part of the name.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  bool has_extension = dot != std::string_view::npos && dot > 0 &&
                       name.size() - dot <= kExtensionMaxBytes &&
                       !has_white_space(name.substr(dot));
  if (!has_extension) return {name, std::string_view()};
  return {name.substr(0, dot), name.substr(dot)};
}

// `text` without its last characters until it is at most `bytes` long.
std::string_view cut_bytes(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

bool is_page_download(std::string_view uri) {
  constexpr std::string_view kBlob = "blob:";
  return uri.starts_with(kBlob) && is_app_page(uri.substr(kBlob.size()));
}

std::string download_file_name(std::string_view suggested) {
  std::string valid = to_valid_utf8(suggested);
  std::string name;
  std::size_t pos = 0;
  while (pos < valid.size()) {
    char32_t c = next_scalar(valid, pos);
    if (c == '/' || c == '\\') {
      name += ' ';
    } else if (!is_control(c) && !(c == '.' && name.empty())) {
      append_utf8(name, c);
    }
  }
  auto [stem, extension] = split_extension(name);
  if (only_dots_and_white_space(stem)) return kUntitledStem + std::string(extension);
  return name;
}

std::string with_extension(std::string_view name, std::string_view media_type) {
  if (!split_extension(name).second.empty()) return std::string(name);
  std::string_view type = media_type.substr(0, media_type.find(';'));
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  std::string lower;
  for (char c : type) lower += static_cast<char>(g_ascii_tolower(c));
  const char* extension = ".bin";
  if (lower == "text/markdown") {
    extension = ".md";
  } else if (lower == "text/html") {
    extension = ".html";
  } else if (lower.starts_with("text/")) {
    extension = ".txt";
  }
  return std::string(name) + extension;
}

std::string numbered_file_name(std::string_view name, int n) {
  auto [stem, extension] = split_extension(name);
  std::string counter = n > 0 ? " (" + std::to_string(n) + ")" : "";
  std::size_t room = kNameMaxBytes - counter.size() - extension.size();
  std::string out(cut_bytes(stem, room));
  out += counter;
  out += extension;
  return out;
}

Result<std::string> create_download_file(const std::string& folder, std::string_view name) {
  for (int n = 0; n < kNumberedTries; ++n) {
    std::string path = folder + "/" + numbered_file_name(name, n);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    if (errno != EEXIST) return Error{"cannot create " + path + ": " + std::strerror(errno)};
  }
  return Error{"every numbered name of " + std::string(name) + " is taken in " + folder};
}

Result<std::string> download_folder() {
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string folder = special && special[0] == '/' ? std::string(special)
                                                    : std::string(g_get_home_dir()) + "/Downloads";
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
    return Error{"cannot create the download folder " + folder + ": " + std::strerror(errno)};
  }
  return folder;
}

Downloads::Downloads(WebKitWebContext* context, WebKitWebView* view)
    : context_(context), view_(view) {
  started_id_ =
      g_signal_connect(context_, "download-started", G_CALLBACK(&Downloads::on_started), this);
}

Downloads::~Downloads() { g_signal_handler_disconnect(context_, started_id_); }

struct Downloads::Running {
  Downloads* owner = nullptr;
  std::string name = kUntitledStem;  // the name the page gave, made safe
  std::string path;                  // set once the file exists
  bool failed = false;
};

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* run = new Running;
  run->owner = static_cast<Downloads*>(self);
  // The state goes with the download object.
  g_object_set_data_full(G_OBJECT(download), "qv-download", run,
                         [](gpointer p) { delete static_cast<Running*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(&Downloads::on_decide_destination),
                   run);
  g_signal_connect(download, "failed", G_CALLBACK(&Downloads::on_failed), run);
  g_signal_connect(download, "finished", G_CALLBACK(&Downloads::on_finished), run);
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, gchar* suggested,
                                          Running* run) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  const char* media_type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
  run->name =
      with_extension(download_file_name(suggested ? suggested : ""), media_type ? media_type : "");
  Result<std::string> path = download_folder();
  if (path.ok()) path = create_download_file(*path, run->name);
  if (!path.ok()) {
    run->owner->report_failure(*run, path.error().message);
    webkit_download_cancel(download);
    return TRUE;
  }
  run->path = *path;
  // The file is ours: created empty a moment ago under a name that no file had.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, run->path.c_str());
  return TRUE;
}

void Downloads::on_failed(WebKitDownload*, GError* error, Running* run) {
  if (run->failed) return;  // already told (the cancel after a refused destination)
  // A partly written file is of no use to anyone (the engine removes it on most failures itself).
  if (!run->path.empty()) unlink(run->path.c_str());
  run->owner->report_failure(*run, error ? error->message : "unknown error");
}

void Downloads::on_finished(WebKitDownload*, Running* run) {
  // "finished" follows "failed" too.
  if (run->failed || run->path.empty()) return;
  GCharPtr file(g_path_get_basename(run->path.c_str()));
  run->owner->tell_page("saved", file.get());
}

void Downloads::report_failure(Running& run, const std::string& reason) {
  run.failed = true;
  std::fprintf(stderr, "[docs-desktop] a download failed: %s\n", reason.c_str());
  tell_page("failed", run.name);
}

void Downloads::tell_page(const char* outcome, const std::string& name) {
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri || !is_app_page(uri)) return;
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "outcome", g_variant_new_string(outcome));
  g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string(name.c_str()));
  // The call only reads the value: it stays ours, and goes here.
  GVariantPtr arguments(g_variant_ref_sink(g_variant_builder_end(&args)));
  webkit_web_view_call_async_javascript_function(view_, kNoticeScript, -1, arguments.get(), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

}  // namespace qv
