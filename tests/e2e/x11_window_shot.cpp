// Test tool of the desktop smoke test: waits until a mapped top-level X11 window with the given
// title has painted (its area shows several colours, has changed since it was first seen, and
// then holds still for three looks in a row), prints
// its geometry, its minimum size and the colour at each probe point (relative to the window), and saves a
// screenshot of the whole screen as PNG.
//
// usage: x11_window_shot TITLE OUT.png TIMEOUT_SECONDS [X,Y ...]
//        x11_window_shot --close TITLE   (asks the window to close, as its close button does)
//        x11_window_shot --hide TITLE    (takes the window off the screen, as minimising does
//                                         without a window manager, and prints its id)
//        x11_window_shot --front TITLE TIMEOUT_SECONDS   (waits until the window is on the
//                                         screen above every other and prints its id)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Found {
  int x, y, width, height;
  Window window;
};

std::string window_title(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name != nullptr) {
    std::string title(name);
    XFree(name);
    return title;
  }
  return {};
}

std::optional<Found> find_window(Display* display, Window window, const std::string& title, int depth) {
  XWindowAttributes attributes;
  if (depth > 0 && XGetWindowAttributes(display, window, &attributes) &&
      attributes.map_state == IsViewable && window_title(display, window) == title) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return Found{x, y, attributes.width, attributes.height, window};
  }
  if (depth > 3) return std::nullopt;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Found> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    found = find_window(display, children[i], title, depth + 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

GdkPixbuf* grab(int x, int y, int width, int height) {
  return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
}

std::size_t colour_count(GdkPixbuf* pixbuf) {
  std::set<unsigned> colours;
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int row = 0; row < gdk_pixbuf_get_height(pixbuf); row += 3) {
    for (int col = 0; col < gdk_pixbuf_get_width(pixbuf); col += 3) {
      const guchar* p = pixels + row * stride + col * channels;
      colours.insert((unsigned{p[0]} << 16) | (unsigned{p[1]} << 8) | p[2]);
      if (colours.size() > 64) return colours.size();
    }
  }
  return colours.size();
}

bool same_pixels(GdkPixbuf* a, GdkPixbuf* b) {
  if (a == nullptr || b == nullptr) return false;
  const gsize size = static_cast<gsize>(gdk_pixbuf_get_rowstride(a)) * gdk_pixbuf_get_height(a);
  return gdk_pixbuf_get_rowstride(a) == gdk_pixbuf_get_rowstride(b) &&
         gdk_pixbuf_get_height(a) == gdk_pixbuf_get_height(b) &&
         std::memcmp(gdk_pixbuf_get_pixels(a), gdk_pixbuf_get_pixels(b), size) == 0;
}

}  // namespace

// Sends WM_DELETE_WINDOW to the mapped top-level window with the title.
int close_window(Display* display, const std::string& title) {
  const auto found = find_window(display, DefaultRootWindow(display), title, 0);
  if (!found) {
    std::fprintf(stderr, "no window titled \"%s\"\n", title.c_str());
    return 1;
  }
  const Window target = found->window;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
  return 0;
}

// Unmaps the mapped top-level window with the title and waits until the server has done so.
int hide_window(Display* display, const std::string& title) {
  const auto found = find_window(display, DefaultRootWindow(display), title, 0);
  if (!found) {
    std::fprintf(stderr, "no window titled \"%s\"\n", title.c_str());
    return 1;
  }
  XUnmapWindow(display, found->window);
  XSync(display, False);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, found->window, &attributes) ||
      attributes.map_state == IsViewable) {
    std::fprintf(stderr, "the window is still on the screen\n");
    return 1;
  }
  std::printf("hidden: 0x%lx\n", found->window);
  return 0;
}

// The child of the root that holds the window: the window itself, or a window manager's frame.
Window child_of_root(Display* display, Window window) {
  for (;;) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == None) return window;
    window = parent;
  }
}

// Whether the top-level window (or the frame around it) is the highest of those on the screen.
bool on_top(Display* display, Window window) {
  const Window held = child_of_root(display, window);
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    return false;
  }
  bool top = false;
  // The list runs from the bottom of the stack to its top.
  for (unsigned int i = count; i-- > 0;) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable) {
      continue;
    }
    top = children[i] == held;
    break;
  }
  if (children != nullptr) XFree(children);
  return top;
}

int wait_in_front(Display* display, const std::string& title, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto found = find_window(display, DefaultRootWindow(display), title, 0);
    if (found && on_top(display, found->window)) {
      std::printf("front: 0x%lx\n", found->window);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::fprintf(stderr, "no window titled \"%s\" came to the front\n", title.c_str());
  return 1;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--close") == 0) {
    gdk_init(&argc, &argv);
    return close_window(gdk_x11_get_default_xdisplay(), argv[2]);
  }
  if (argc == 3 && std::strcmp(argv[1], "--hide") == 0) {
    gdk_init(&argc, &argv);
    return hide_window(gdk_x11_get_default_xdisplay(), argv[2]);
  }
  if (argc == 4 && std::strcmp(argv[1], "--front") == 0) {
    gdk_init(&argc, &argv);
    return wait_in_front(gdk_x11_get_default_xdisplay(), argv[2], std::atoi(argv[3]));
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: x11_window_shot TITLE OUT.png TIMEOUT_SECONDS [X,Y ...]\n");
    return 2;
  }
  gdk_init(&argc, &argv);
  Display* display = gdk_x11_get_default_xdisplay();
  const std::string title = argv[1];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
  const auto started = std::chrono::steady_clock::now();
  const auto patience = (deadline - started) * 6 / 10;
  std::optional<Found> found;
  GdkPixbuf* first = nullptr;
  GdkPixbuf* previous = nullptr;
  bool changed = false;
  int still = 0;
  bool painted = false;
  while (std::chrono::steady_clock::now() < deadline) {
    found = find_window(display, DefaultRootWindow(display), title, 0);
    if (found) {
      GdkPixbuf* now = grab(found->x, found->y, found->width, found->height);
      if (now != nullptr) {
        if (first == nullptr) first = static_cast<GdkPixbuf*>(g_object_ref(now));
        changed = changed || !same_pixels(first, now);
        still = same_pixels(previous, now) ? still + 1 : 0;
        // A window whose content was already complete when first seen never changes; it is
        // taken as painted once most of the time is spent.
        const bool settled = changed || std::chrono::steady_clock::now() - started > patience;
        if (colour_count(now) >= 8 && settled && still >= 3) painted = true;
      }
      if (previous != nullptr) g_object_unref(previous);
      previous = now;
      if (painted) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  if (previous != nullptr) g_object_unref(previous);
  if (first != nullptr) g_object_unref(first);
  if (!found) {
    std::fprintf(stderr, "no window titled \"%s\" appeared\n", title.c_str());
    return 1;
  }
  std::printf("window: %dx%d+%d+%d\n", found->width, found->height, found->x, found->y);
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(display, found->window, &hints, &supplied) && (hints.flags & PMinSize)) {
    std::printf("minimum: %dx%d\n", hints.min_width, hints.min_height);
  }
  for (int i = 4; i < argc; ++i) {
    int px = 0, py = 0;
    if (std::sscanf(argv[i], "%d,%d", &px, &py) != 2) continue;
    GdkPixbuf* point = grab(found->x + px, found->y + py, 1, 1);
    if (point == nullptr) continue;
    const guchar* p = gdk_pixbuf_get_pixels(point);
    std::printf("probe %d,%d: #%02x%02x%02x\n", px, py, p[0], p[1], p[2]);
    g_object_unref(point);
  }
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* screen = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                 gdk_window_get_height(root));
  GError* error = nullptr;
  if (screen == nullptr || !gdk_pixbuf_save(screen, argv[2], "png", &error, nullptr)) {
    std::fprintf(stderr, "cannot save %s\n", argv[2]);
    return 1;
  }
  g_object_unref(screen);
  if (!painted) {
    std::fprintf(stderr, "the window did not finish painting in time\n");
    return 1;
  }
  return 0;
}
