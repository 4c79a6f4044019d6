// The interface language the page shows, known to the shell without the page: the shell's own
// message windows speak it too (native_texts.h), also when no page is loaded (a second start, a
// start that failed, a page that keeps stopping).
//
// The page keeps its choice in its local storage ("docs_lang"), which the web view keeps in an
// SQLite file of its data folder. That file is read here through a read-only connection that
// never writes it, never waits on its locks for long, and takes any unreadable state as "no
// choice": another program may hold it open at the same moment. Without a stored choice the
// language is the one the page would start with: that of the process's locale, as the web view
// tells it to the page.
//
// Thread rules: any thread; reads files and the process's locale.
#pragma once

#include <string>
#include <string_view>

namespace qv {

inline constexpr std::string_view kPageLanguageKey = "docs_lang";

// Whether `code` is one of the page's thirteen language codes ("en", …, "jp" for Japanese).
bool is_page_language(std::string_view code);

// The choice stored by the page under the web view's data folder `webview_data_dir`; empty when
// nothing (valid) is stored or the store cannot be read.
std::string stored_page_language(const std::string& webview_data_dir);

// The page's code for a locale name such as "fr_FR.UTF-8" or "ja-JP"; empty for none of the
// thirteen ("C", "POSIX", an unknown language).
std::string language_of_locale(std::string_view locale);

// The language of the shell's windows: the stored choice, else the process's locale (LC_CTYPE,
// what the web view offers the page), else English.
std::string page_language(const std::string& webview_data_dir);

}  // namespace qv
