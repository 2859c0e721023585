// Native dialogs run without blocking the loop: each answers the page when the user responds,
// and a window has one open at a time.
// Arguments that are missing or of the wrong type fall back to harmless defaults (an untitled
// dialog, no filters), since only the embedded interface can send these requests.
#include "services.hpp"

#include <gio/gio.h>

#include <utility>
#include <vector>

#include "navigation.hpp"

namespace quorvane::app {
namespace {

using nlohmann::json;

// Answers the value at `key` only when `payload` is an object and that value is a string. A
// number, null, nested object or absent key gives `fallback`: {"title": 5} yields "".
std::string text_or(const json& payload, const char* key, const std::string& fallback = "") {
  if (payload.is_object()) {
    auto found = payload.find(key);
    if (found != payload.end() && found->is_string()) return found->get<std::string>();
  }
  return fallback;
}

// Only a JSON boolean true counts. The string "true" or the number 1 reads as false.
bool flag(const json& payload, const char* key) {
  if (!payload.is_object()) return false;
  auto found = payload.find(key);
  return found != payload.end() && found->is_boolean() && found->get<bool>();
}

// Compact output, no indent. With the replace handler, a path whose bytes are not valid UTF-8 is
// dumped with replacement characters instead of throwing out of the dialog's callback.
ShellAnswer ok_value(const json& value) {
  return {true, value.dump(-1, ' ', false, json::error_handler_t::replace)};
}

// Filters as the page gives them: [{"name": "CSV", "extensions": ["csv", "txt"]}]; "*" means
// every file. Extensions match in either case.
void add_filters(GtkFileChooser* chooser, const json& payload) {
  // With a missing or non-array "filters", no filter is added and the chooser lists every file.
  if (!payload.is_object() || !payload.contains("filters") || !payload["filters"].is_array()) return;
  for (const auto& entry : payload["filters"]) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    // Every object entry becomes a filter, named "Files" when it has no string "name".
    gtk_file_filter_set_name(filter, text_or(entry, "name", "Files").c_str());
    if (entry.contains("extensions") && entry["extensions"].is_array()) {
      for (const auto& extension : entry["extensions"]) {
        if (!extension.is_string()) continue;
        const std::string ext = extension.get<std::string>();
        if (ext == "*") {
          gtk_file_filter_add_pattern(filter, "*");
          continue;
        }
        // Builds a glob that matches either case, one bracket pair per letter. "csv" becomes
        // "*.[cC][sS][vV]", and "mp3" becomes "*.[mM][pP]3".
        std::string pattern = "*.";
        for (char c : ext) {
          const char lower = g_ascii_tolower(c);
          const char upper = g_ascii_toupper(c);
          // The two are equal for anything g_ascii_tolower does not change, such as digits,
          // punctuation and non-ASCII bytes, so those are copied as they are.
          if (lower == upper) {
            pattern += c;
          } else {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
          }
        }
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
    }
    // The chooser takes ownership of the new filter, so it is not released here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Lives on the heap from show_file_dialog until end_file_dialog. It holds the one reference to
// `native` that was made at creation, plus the page's callback.
struct FileDialog {
  GtkWindow* window;
  GtkFileChooserNative* native;
  Respond respond;
  bool multiple;
};

// The hold is released before the page is answered, so the window already counts as free by the
// time the answer is sent. The native dialog is unreffed and `pending` deleted last, so nothing
// touches them afterwards.
void end_file_dialog(FileDialog* pending, const json& answer) {
  release_window_dialog(pending->window, pending);
  pending->respond(ok_value(answer));
  g_object_unref(pending->native);
  delete pending;
}

void on_file_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<FileDialog*>(data);
  // Null stands for every response other than accept: cancel, close or dismissal.
  json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    json paths = json::array();
    for (GSList* at = files; at != nullptr; at = at->next) {
      paths.push_back(static_cast<const char*>(at->data));
    }
    g_slist_free_full(files, g_free);
    // A multiple pick answers an array of paths. A single pick answers the first path as a string,
    // or null if the chooser gave none.
    if (pending->multiple) {
      answer = paths;
    } else if (!paths.empty()) {
      answer = paths.front();
    }
  }
  end_file_dialog(pending, answer);
}

// Hiding a native dialog emits no response: the page is answered here, as for a cancel.
void dismiss_file_dialog(FileDialog* pending) {
  // The handler is disconnected first, so on_file_dialog_response can never run on `pending` after
  // end_file_dialog deletes it.
  g_signal_handlers_disconnect_by_data(pending->native, pending);
  gtk_native_dialog_hide(GTK_NATIVE_DIALOG(pending->native));
  end_file_dialog(pending, nullptr);
}

void show_file_dialog(GtkWindow* window, const json& payload, const Respond& respond, bool save) {
  // "directory" applies only to opening, and "multiple" only to opening files. {"directory": true,
  // "multiple": true} still picks a single folder, and a save ignores both.
  const bool folder = !save && flag(payload, "directory");
  const bool multiple = !save && !folder && flag(payload, "multiple");
  GtkFileChooserAction action = save     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                         : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(text_or(payload, "title").c_str(), window, action,
                                  save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, payload);
  const std::string start = text_or(payload, "defaultPath");
  // For a save, "/home/u/report.csv" sets the folder "/home/u" and the name "report.csv". A bare
  // "report.csv" has no slash, so it sets only the name and leaves the chooser's folder as it was.
  // For open and folder picks, the path is taken as the starting folder.
  if (!start.empty()) {
    if (folder) {
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    } else if (save) {
      gchar* base = g_path_get_basename(start.c_str());
      if (start.find('/') != std::string::npos) {
        gchar* dir = g_path_get_dirname(start.c_str());
        gtk_file_chooser_set_current_folder(chooser, dir);
        g_free(dir);
      }
      gtk_file_chooser_set_current_name(chooser, base);
      g_free(base);
    } else {
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    }
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  // `respond` is copied into the struct, so it stays callable after the caller's reference is
  // gone.
  auto* pending = new FileDialog{window, native, respond, multiple};
  // The hold is taken before the dialog shows, so a second request arriving meanwhile finds the
  // window busy.
  hold_window_dialog(window, pending, [pending] { dismiss_file_dialog(pending); });
  g_signal_connect(native, "response", G_CALLBACK(on_file_dialog_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

struct MessageBox {
  GtkWindow* window;
  Respond respond;
};

void on_message_response(GtkDialog* box, gint response, gpointer data) {
  auto* pending = static_cast<MessageBox*>(data);
  release_window_dialog(pending->window, pending);
  // Only Yes or OK answers true. No, Cancel, or closing the box answers false. An OK-only box
  // answers true when clicked.
  pending->respond(ok_value(response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK));
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(box));
}

// {"message", "title", "kind": "info" | "warning" | "error", "buttons": "ok" | "okCancel" | "yesNo"}
void show_message(GtkWindow* window, const json& payload, const Respond& respond) {
  // An unknown "kind" falls back to info, and unknown "buttons" to a single OK.
  const std::string kind = text_or(payload, "kind", "info");
  const std::string buttons = text_or(payload, "buttons", "ok");
  GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                        : kind == "error" ? GTK_MESSAGE_ERROR
                                          : GTK_MESSAGE_INFO;
  GtkButtonsType set = buttons == "yesNo"      ? GTK_BUTTONS_YES_NO
                       : buttons == "okCancel" ? GTK_BUTTONS_OK_CANCEL
                                               : GTK_BUTTONS_OK;
  GtkWidget* box = gtk_message_dialog_new(
      window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      type, set, "%s", text_or(payload, "message").c_str());
  gtk_window_set_title(GTK_WINDOW(box), text_or(payload, "title", "Quorvane").c_str());
  auto* pending = new MessageBox{window, respond};
  // Dismissing sends a Cancel response. That runs on_message_response as usual, so the page hears
  // false and the box is destroyed there.
  hold_window_dialog(window, pending,
                     [box] { gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL); });
  g_signal_connect(box, "response", G_CALLBACK(on_message_response), pending);
  gtk_widget_show(box);
}

// Opens the folder that holds the path (the folder itself when the path is one).
void open_containing_folder(GFile* file) {
  // The type is read from disk. A path that does not exist is not a directory, so its parent is
  // opened. The root has no parent, which gives null.
  GFile* folder = g_file_query_file_type(file, G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY
                      ? static_cast<GFile*>(g_object_ref(file))
                      : g_file_get_parent(file);
  if (folder == nullptr) return;
  gchar* uri = g_file_get_uri(folder);
  // The launch is fire-and-forget: with no callback, a failure to open goes unreported.
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
  g_free(uri);
  g_object_unref(folder);
}

// Any D-Bus error, such as no owner of the name or the timeout, falls back to opening the folder.
// This is the last step holding the file reference that reveal_path made, so it drops it.
void on_show_items(GObject* bus, GAsyncResult* result, gpointer data) {
  auto* file = static_cast<GFile*>(data);
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (reply != nullptr) {
    g_variant_unref(reply);
  } else {
    open_containing_folder(file);
  }
  g_object_unref(file);
}

// Without a session bus the folder opens directly, and the file reference ends here.
void on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* file = static_cast<GFile*>(data);
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (bus == nullptr) {
    open_containing_folder(file);
    g_object_unref(file);
    return;
  }
  gchar* uri = g_file_get_uri(file);
  // "(^ass)" takes a null-terminated string array, here holding the one URI, then an empty startup
  // id.
  const gchar* uris[] = {uri, nullptr};
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, on_show_items, file);
  g_free(uri);
  g_object_unref(bus);
}

// The file manager's own "show this item" call where it offers one; else the folder opens. All
// of it runs without blocking the loop.
void reveal_path(const std::string& path) {
  // The new GFile's single reference travels through the callbacks, and each path through them
  // releases it exactly once.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, g_file_new_for_path(path.c_str()));
}

// The window's open dialog, kept on the window itself so that every way a dialog opens sees it.
constexpr char kOpenDialog[] = "quorvane-open-dialog";

// `owner` is compared by address only, so that only the current holder can clear the window's
// mark.
struct OpenDialog {
  const void* owner;
  std::function<void()> dismiss;
};

}  // namespace

bool window_dialog_open(GtkWindow* window) {
  return g_object_get_data(G_OBJECT(window), kOpenDialog) != nullptr;
}

// Setting the key replaces any entry already there. Its destroy notify deletes the old OpenDialog
// without calling its `dismiss`, so callers check window_dialog_open first.
void hold_window_dialog(GtkWindow* window, const void* owner, std::function<void()> dismiss) {
  g_object_set_data_full(G_OBJECT(window), kOpenDialog, new OpenDialog{owner, std::move(dismiss)},
                         [](gpointer open) { delete static_cast<OpenDialog*>(open); });
}

void release_window_dialog(GtkWindow* window, const void* owner) {
  const auto* open = static_cast<const OpenDialog*>(g_object_get_data(G_OBJECT(window), kOpenDialog));
  // Clearing the key runs the destroy notify, which deletes the OpenDialog. A release from an
  // owner that no longer holds the mark leaves the current hold alone.
  if (open != nullptr && open->owner == owner) g_object_set_data(G_OBJECT(window), kOpenDialog, nullptr);
}

void dismiss_window_dialog(GtkWindow* window) {
  // Taken off the window first: the dialog's own end releases it while `dismiss` runs.
  auto* open = static_cast<OpenDialog*>(g_object_steal_data(G_OBJECT(window), kOpenDialog));
  if (open == nullptr) return;
  // The entry is already off the window, so the release that `dismiss` triggers finds nothing to
  // clear. The OpenDialog is deleted here once.
  open->dismiss();
  delete open;
}

bool open_with_system_handler(const std::string& url) {
  // opens_externally decides which schemes qualify. A refused URL is not launched and answers
  // false.
  if (!opens_externally(url)) return false;
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, nullptr, nullptr);
  return true;
}

bool serve_shell_service(const ServiceTarget& target, const std::string& command, const json& payload,
                         const Respond& respond) {
  if (command == "dialog.open" || command == "dialog.save" || command == "dialog.message") {
    const bool question = command == "dialog.message";
    if (window_dialog_open(target.window)) {
      // What a cancel answers: no path, or not "yes". Every caller takes it as nothing to do.
      respond(ok_value(question ? json(false) : json(nullptr)));
    } else if (question) {
      show_message(target.window, payload, respond);
    } else {
      show_file_dialog(target.window, payload, respond, command == "dialog.save");
    }
  } else if (command == "opener.openUrl") {
    const std::string url = text_or(payload, "url");
    // This is checked before the scheme, so a mailto that attaches a file gets its own refusal and
    // is never launched.
    if (is_attaching_mailto(url)) {
      respond({false, "a mailto link that attaches a file is not opened: \"" + url + "\""});
      return true;
    }
    if (!open_with_system_handler(url)) {
      respond({false, "only http, https, mailto and tel URLs are opened: \"" + url + "\""});
      return true;
    }
    respond(ok_value(nullptr));
  } else if (command == "opener.revealPath") {
    reveal_path(text_or(payload, "path"));
    respond(ok_value(nullptr));
  } else if (command == "window.setTheme") {
    const std::string theme = text_or(payload, "theme");
    // Any other value, including a missing one, gives nullopt, and the window follows the system
    // again.
    target.set_theme(theme == "light" || theme == "dark" ? std::optional(theme) : std::nullopt);
    respond(ok_value(nullptr));
  } else if (command == "window.startDragging") {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gint x = 0;
    gint y = 0;
    // The pointer's screen position is what begin_move_drag expects as root coordinates, and
    // button 1 is the one the drag holds.
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    gtk_window_begin_move_drag(target.window, 1, x, y, GDK_CURRENT_TIME);
    respond(ok_value(nullptr));
  } else if (command == "window.toggleMaximize") {
    if (gtk_window_is_maximized(target.window)) {
      gtk_window_unmaximize(target.window);
    } else {
      gtk_window_maximize(target.window);
    }
    respond(ok_value(nullptr));
  } else {
    // An unknown command leaves `respond` uncalled, so the caller can answer it some other way.
    return false;
  }
  return true;
}

}  // namespace quorvane::app
