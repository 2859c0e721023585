// What the web view may do beyond showing the interface: which documents it loads and where a
// link goes (see navigation.hpp for the rules), that it never opens a second view, and which
// entries its context menu keeps.
#include "policy.hpp"

#include "navigation.hpp"
#include "services.hpp"

namespace quorvane::app {
namespace {

NavigationRequest navigation_request_of(WebKitNavigationAction* action, const char* uri,
                                        bool new_window) {
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  // A null URI becomes an empty string. Either Meta or Super counts as meta, and Mod1 counts as
  // alt.
  return NavigationRequest{
      .url = uri == nullptr ? "" : uri,
      .new_window = new_window,
      .link_click = webkit_navigation_action_get_navigation_type(action) ==
                    WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
      .button = webkit_navigation_action_get_mouse_button(action),
      .ctrl = (modifiers & GDK_CONTROL_MASK) != 0,
      .shift = (modifiers & GDK_SHIFT_MASK) != 0,
      .meta = (modifiers & (GDK_META_MASK | GDK_SUPER_MASK)) != 0,
      .alt = (modifiers & GDK_MOD1_MASK) != 0,
  };
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // For a response, the document itself is judged. FALSE leaves an allowed document to WebKit's
  // default handling; TRUE after ignoring stops the load.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    const bool main_frame = webkit_response_policy_decision_is_main_frame_main_resource(response);
    if (allows_document(main_frame, uri == nullptr ? "" : uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Both link navigations and new-window actions arrive here; new_window tells them apart for
  // decide_navigation.
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  switch (decide_navigation(navigation_request_of(action, uri, new_window))) {
    case NavigationVerdict::allow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::open_externally:
      // The outside link opens in the system's handler, while the view itself stays where it is.
      open_with_system_handler(uri);
      webkit_policy_decision_ignore(decision);
      break;
    case NavigationVerdict::refuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  // Every verdict has already used or ignored the decision, so WebKit must not apply its default.
  return TRUE;
}

// The page never opens a second web view.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Only editing entries stay in the context menu: nothing that reloads, navigates or downloads.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  // The copy is walked because removing items changes the menu's own list while it is being
  // iterated.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* at = items; at != nullptr; at = at->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
      case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
      case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
      case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
      case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
      case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        break;
      // Every other action is removed, custom entries included.
      default:
        webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  // TRUE marks the signal handled when nothing is left, so no empty menu appears.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

// None of the handlers keeps state, so each is connected with null user data.
void connect_page_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace quorvane::app
