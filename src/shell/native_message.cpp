#include "shell/native_message.h"

namespace qv {
namespace {

GtkWidget* message_window(GtkWindow* parent, const NativeMessage& message) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, parent ? GTK_DIALOG_DESTROY_WITH_PARENT : GtkDialogFlags(0),
                             message.type, GTK_BUTTONS_NONE, "%s", message.headline.c_str());
  // The label is the caller's, in the page's language (the toolkit's own follows the locale).
  gtk_dialog_add_button(GTK_DIALOG(dialog), message.close.c_str(), GTK_RESPONSE_CLOSE);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                           message.detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), message.window_title.c_str());
  // Shown on its own too (before any other window), so it is placed where the user looks.
  gtk_window_set_position(GTK_WINDOW(dialog),
                          parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  return dialog;
}

}  // namespace

void show_message_and_wait(const NativeMessage& message) {
  GtkWidget* dialog = message_window(nullptr, message);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

GtkWidget* show_message(GtkWindow* parent, const NativeMessage& message,
                        std::function<void()> closed) {
  GtkWidget* dialog = message_window(parent, message);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  auto* then = new std::function<void()>(std::move(closed));
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, std::function<void()>* f) {
        std::function<void()> then = *f;  // the handler's data goes with the dialog
        gtk_widget_destroy(GTK_WIDGET(d));
        if (then) then();
      }),
      then, [](gpointer f, GClosure*) { delete static_cast<std::function<void()>*>(f); },
      GConnectFlags(0));
  gtk_widget_show_all(dialog);
  return dialog;
}

}  // namespace qv
