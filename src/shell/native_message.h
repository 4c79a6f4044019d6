// Small native message windows, for what the shell must tell the user when the page cannot: a
// start that failed, a second start that was refused, a page that keeps stopping. The texts are
// the caller's (native_texts.h), so that they speak the page's language.
//
// Thread rules: main thread only, once the toolkit is initialised.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace qv {

struct NativeMessage {
  GtkMessageType type = GTK_MESSAGE_ERROR;
  std::string window_title;  // the window's own title (what a window list shows)
  std::string headline;
  std::string detail;
  std::string close = "Close";  // the one button's label
};

// Shows `message` with its one button and returns once the user has closed it.
void show_message_and_wait(const NativeMessage& message);

// Shows `message` over `parent` (none: on its own) and returns its window at once; `closed` runs
// when the user closes it. Destroying the window without the user does not run `closed`.
GtkWidget* show_message(GtkWindow* parent, const NativeMessage& message,
                        std::function<void()> closed);

}  // namespace qv
