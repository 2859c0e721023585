// Start-up order: the configuration is built on a thread of its own with a large stack, GTK is
// initialised, and when the loop is ready the set-up hook runs once, the workspace starts being
// read, and the window `main` is created. Start-up failures end the process with code 101 after
// one line on standard error; the start-up line is the only thing the application writes to
// standard output. A start on a data folder that another window holds ends the same way, once it
// has asked that window to come to the front.
#include "run_app.hpp"

#include <fmt/format.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets.hpp"
#include "folders.hpp"
#include "main_window.hpp"

namespace quorvane::app {
namespace {

constexpr int kStartupFailureCode = 101;
constexpr std::size_t kConfigurationStack = 8u << 20;
// How long a second start waits for the running window to say it came to the front.
constexpr std::chrono::milliseconds kPresentPatience{5000};
// How long a closed window's process waits for the commands still queued or running.
constexpr std::chrono::milliseconds kWorkerPatience = WorkerPool::kFinishPatience;

struct ConfigurationBuild {
  AppContext context;
  std::string failure;
};

std::expected<AppContext, std::string> build_app_context() {
  const auto png = window_icon_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return std::unexpected(std::string("no PNG loader for the window icon"));
  GError* error = nullptr;
  const bool loaded = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
                      gdk_pixbuf_loader_close(loader, &error);
  std::expected<AppContext, std::string> result = std::unexpected(
      std::string(error != nullptr ? error->message : "the window icon is unreadable"));
  if (loaded) {
    GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader);
    if (icon != nullptr && gdk_pixbuf_get_width(icon) == 32 && gdk_pixbuf_get_height(icon) == 32) {
      result = AppContext{static_cast<GdkPixbuf*>(g_object_ref(icon))};
    } else {
      result = std::unexpected(std::string("the window icon is not 32 x 32 pixels"));
    }
  }
  if (error != nullptr) g_error_free(error);
  g_object_unref(loader);
  return result;
}

void* build_configuration(void* data) {
  auto* build = static_cast<ConfigurationBuild*>(data);
  auto context = build_app_context();
  if (context) {
    build->context = *context;
  } else {
    build->failure = context.error();
  }
  return nullptr;
}

struct Application {
  AppContext context;
  std::optional<DataFolderClaim> data_folder_claim;
  WorkerPool pool{WorkerPool::default_thread_count()};
  std::unique_ptr<MainWindow> window;
  guint present_watch = 0;
  int exit_code = 0;
};

// A later start on the data folder asked for this window.
gboolean on_present_request(gint, GIOCondition, gpointer data) {
  auto* app = static_cast<Application*>(data);
  if (!app->data_folder_claim->take_present_requests() || !app->window) return G_SOURCE_CONTINUE;
  GtkWindow* window = app->window->window();
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  // The request comes from no event of this window, so an X11 window manager that guards focus
  // would take no time for a stale one: the server's time now stands for the launcher's click.
  if (surface != nullptr && GDK_IS_X11_WINDOW(surface)) {
    gtk_window_present_with_time(window, gdk_x11_get_server_time(surface));
  } else {
    gtk_window_present(window);
  }
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window)));
  return G_SOURCE_CONTINUE;
}

gboolean on_ready(gpointer data) {
  auto* app = static_cast<Application*>(data);
  auto state = setup_app_folders(app->data_folder_claim);
  if (!state) {
    std::fprintf(stderr, "%s\n", state.error().c_str());
    app->exit_code = kStartupFailureCode;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  // Reading a large workspace takes about as long as the web view and its process take to
  // start, so it starts first, on the pool, and the page's first load takes what it read.
  start_workspace_preload(*state, app->pool);
  app->window = std::make_unique<MainWindow>(app->context, app->pool);
  app->window->register_state(std::move(*state));
  app->present_watch =
      g_unix_fd_add(app->data_folder_claim->request_descriptor(), G_IO_IN, on_present_request, app);
  return G_SOURCE_REMOVE;
}

std::string setup_failure_line(std::string_view error) {
  return fmt::format("Failed to setup app: error encountered during setup hook: {}", error);
}

}  // namespace

std::expected<AppState, std::string> setup_app_folders(std::optional<DataFolderClaim>& claim) {
  auto failed = [](std::string_view error) { return std::unexpected(setup_failure_line(error)); };
  auto state = prepare_app_state(folder_inputs_from_process());
  if (!state) return failed(state.error());
  // Before the start-up line: a second window on the folder says only that it is in use.
  auto claimed = claim_data_folder(state->data_dir);
  if (!claimed) {
    if (claimed.error().in_use) {
      // Whether or not the running window answers, this start ends with the same line.
      (void)ask_holder_to_present(state->data_dir, kPresentPatience);
      return std::unexpected(std::move(claimed.error().text));
    }
    return failed(claimed.error().text);
  }
  claim.emplace(std::move(*claimed));
  std::fputs((startup_line(state->data_dir) + "\n").c_str(), stdout);
  std::fflush(stdout);
  return state;
}

int run_app(int argc, char** argv) {
  // Without a home folder GLib warns about it several times while GTK starts, before the set-up
  // hook could say in its one line why the start ends; so that case is decided first.
  if (auto folders = resolve_app_folders(folder_inputs_from_process()); !folders) {
    std::fprintf(stderr, "%s\n", setup_failure_line(folders.error()).c_str());
    return kStartupFailureCode;
  }
  ConfigurationBuild build;
  pthread_attr_t attributes;
  pthread_t thread;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kConfigurationStack);
  const bool started = pthread_create(&thread, &attributes, build_configuration, &build) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return kStartupFailureCode;
  }
  pthread_join(thread, nullptr);
  if (build.context.window_icon == nullptr) {
    std::fprintf(stderr, "the compiled-in configuration failed while it was being created: %s\n",
                 build.failure.c_str());
    return kStartupFailureCode;
  }

  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") build.context.automation = true;
  }

  // Under WebDriver, WebKit sets up its automation server inside a class initialiser, holding
  // the type system's lock while it makes socket address types; GTK's accessibility bus connects
  // on a thread of its own at the same time and makes the same types, so each can end up waiting
  // for the other. Registered here, before any other thread exists, neither has to make them.
  for (GType type : {G_TYPE_INET_SOCKET_ADDRESS, G_TYPE_PROXY_ADDRESS, G_TYPE_UNIX_SOCKET_ADDRESS,
                     G_TYPE_NETWORK_ADDRESS, G_TYPE_SOCKET_CLIENT, G_TYPE_INET_ADDRESS}) {
    g_type_ensure(type);
  }

  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs(
        "error while running Quorvane: cannot open the display (is DISPLAY or "
        "WAYLAND_DISPLAY set?)\n",
        stderr);
    g_object_unref(build.context.window_icon);
    return kStartupFailureCode;
  }
  g_set_prgname("app.quorvane.desktop");
  g_set_application_name("Quorvane");

  int exit_code = 0;
  {
    Application app{build.context};
    g_idle_add(on_ready, &app);
    gtk_main();
    exit_code = app.exit_code;
    if (app.present_watch != 0) g_source_remove(app.present_watch);
    app.window.reset();
    // The window is gone: what is queued (a save) is finished, but a worker the system holds
    // (a write to a share that stopped answering) must not keep the process, and with it the
    // data folder, from the next start. Such a worker may still use what exit would destroy,
    // so the process ends without running destructors; the folder's claim and the lock of a
    // save go with it, and a save cut short leaves the last whole file.
    if (!app.pool.finish(kWorkerPatience)) {
      std::fprintf(stderr, "a command was still running when the window closed; it was stopped\n");
      std::fflush(nullptr);
      std::_Exit(exit_code);
    }
  }
  g_object_unref(build.context.window_icon);
  return exit_code;
}

}  // namespace quorvane::app
