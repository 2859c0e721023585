// The page's alert and confirm, shown as native message boxes that do not block the loop. They
// are dialogs of the window like any other: one that comes while another is open is answered
// at once, a confirm as cancelled.
#include "script_dialogs.hpp"

#include "services.hpp"

namespace quorvane::app {
namespace {

struct ScriptDialog {
  GtkWindow* window;
  WebKitScriptDialog* dialog;
};

void on_script_dialog_response(GtkDialog* box, gint response, gpointer data) {
  auto* pending = static_cast<ScriptDialog*>(data);
  release_window_dialog(pending->window, pending);
  if (webkit_script_dialog_get_dialog_type(pending->dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(pending->dialog, response == GTK_RESPONSE_OK);
  }
  webkit_script_dialog_close(pending->dialog);
  webkit_script_dialog_unref(pending->dialog);
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(box));
}

// The page's alert and confirm become native message boxes.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  if (window_dialog_open(window)) {
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    return TRUE;
  }
  GtkWidget* box = gtk_message_dialog_new(
      window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), "Quorvane");
  auto* pending = new ScriptDialog{window, webkit_script_dialog_ref(dialog)};
  hold_window_dialog(window, pending,
                     [box] { gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL); });
  g_signal_connect(box, "response", G_CALLBACK(on_script_dialog_response), pending);
  gtk_widget_show(box);
  return TRUE;
}

}  // namespace

void connect_script_dialogs(WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

}  // namespace quorvane::app
