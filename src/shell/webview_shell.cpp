/*
 * Shows the embedded front end in a GTK window and carries its messages to the app and back. A
 * script message arrives in onMessage on the main thread, dispatch hands it to a detached worker
 * thread, and deliver returns the answer on the main thread. Pages are served from memory by
 * onScheme. A closed view, a destroyed window and a stop signal all end in onDestroy, which stops
 * the main loop; run then waits for start-up and the outstanding calls before it shuts the app
 * down.
 */
#include "shell/webview_shell.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "shell/assets.h"
#include "shell/bridge.h"
#include "shell/file_dialogs.h"
#include "shell/gtk_dialogs.h"

namespace shell {

namespace {

constexpr const char* kScheme = "app";
constexpr const char* kStartUri = "app://localhost/";

// Owns one GObject reference.
template <class T>
struct GRef {
  T* p = nullptr;
  GRef() = default;
  // Takes over the caller's reference without adding one, so it may only be given a pointer the
  // caller owns; a borrowed one would be released once too often.
  explicit GRef(T* adopt) : p(adopt) {}
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  ~GRef() {
    if (p) g_object_unref(p);
  }
  T* get() const { return p; }
};

// Counts the operation calls still running, so shut-down waits for them.
class Calls {
 public:
  void begin() {
    std::lock_guard lock(mu_);
    ++running_;
  }
  void end() {
    std::lock_guard lock(mu_);
    if (--running_ == 0) idle_.notify_all();
  }
  // Waits for all calls while still running the main loop, which delivers their replies.
  void drain() {
    std::unique_lock lock(mu_);
    while (running_ > 0) {
      // deliver runs inside the iteration below and calls end(), which locks mu_; holding the lock
      // here would deadlock this thread.
      lock.unlock();
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      lock.lock();
      // The time limit is needed because running_ falls only when deliver runs on this thread: an
      // unlimited wait would never get to a reply queued after the last iteration.
      idle_.wait_for(lock, std::chrono::milliseconds(20), [&] { return running_ == 0; });
    }
  }

 private:
  std::mutex mu_;
  std::condition_variable idle_;
  int running_ = 0;
};

class Window {
 public:
  Window(app::App& app, const WindowOptions& options) : app_(app), options_(options) {}
  core::Status run();

 private:
  // One finished call on its way to the main thread. It carries a reference on reply and one on
  // js, which deliver releases.
  struct Pending {
    Window* self;
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    std::string text;
  };

  // GTK and GLib take plain function pointers, so the handlers are static, and those that need the
  // Window get it through data.
  static void onScheme(WebKitURISchemeRequest* request, gpointer data);
  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer data);
  static gboolean deliver(gpointer data);
  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                  gpointer data);
  static WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer data);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer);
  static void onViewClose(WebKitWebView*, gpointer data);
  static void onDestroy(GtkWidget*, gpointer data);
  static gboolean onSignal(gpointer data);

  void dispatch(std::string message, WebKitScriptMessageReply* reply, JSCContext* js);

  app::App& app_;
  WindowOptions options_;
  // Shared because many worker threads may wait on it at once; it becomes ready when
  // app_.startup() returns.
  std::shared_future<void> started_;
  Calls calls_;
  // Set once the main loop has ended; from then on deliver drops the answers but still settles the
  // count.
  std::atomic<bool> closing_{false};
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

void Window::onScheme(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  const EmbeddedFile* file = FindAsset(path ? path : "/");
  if (!file) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream reads the embedded bytes in place, and the null free function leaves them alone
  // when the stream goes away.
  GRef<GInputStream> stream(
      g_memory_input_stream_new_from_data(file->data, static_cast<gssize>(file->size), nullptr));
  GRef<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(file->size)));
  std::string mime(MimeType(file->path));
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean Window::onMessage(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<Window*>(data);
  std::string message;
  // A value that is not a string goes on as an empty message, so the app still answers it and the
  // page is not left waiting.
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    message = text;
    g_free(text);
  }
  self->dispatch(std::move(message), reply, jsc_value_get_context(value));
  return TRUE;
}

void Window::dispatch(std::string message, WebKitScriptMessageReply* reply, JSCContext* js) {
  // The references are taken before the thread starts, because the caller's own may be gone once
  // onMessage returns. Counting the call here, and not in the worker, keeps drain from seeing zero
  // while a thread is about to begin.
  webkit_script_message_reply_ref(reply);
  g_object_ref(js);
  calls_.begin();
  std::thread([this, message = std::move(message), reply, js] {
    // A call made during start-up waits here, off the main thread, so the window keeps painting.
    started_.wait();
    app::Reply r = app_.callMessage(message);
    std::string answer = ReplyEnvelope(r);
    // The worker touches neither the reply nor the JavaScript context; it only queues the text for
    // the main loop.
    g_idle_add(&Window::deliver, new Pending{this, reply, js, std::move(answer)});
  }).detach();
}

gboolean Window::deliver(gpointer data) {
  std::unique_ptr<Pending> p(static_cast<Pending*>(data));
  // After closing, the answer is dropped, but the references and the count must still be given
  // back, or drain would never return.
  if (!p->self->closing_) {
    JSCValue* value = jsc_value_new_string(p->js, p->text.c_str());
    webkit_script_message_reply_return_value(p->reply, value);
    g_object_unref(value);
  }
  webkit_script_message_reply_unref(p->reply);
  g_object_unref(p->js);
  p->self->calls_.end();
  return G_SOURCE_REMOVE;
}

void Window::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                 gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Hollenby");
  // The automation client sees the program's own version ("V1.0.0" -> 1, 0, 0).
  unsigned major = 0, minor = 0, micro = 0;
  (void)std::sscanf(app::kVersion, "V%u.%u.%u", &major, &minor, &micro);
  // A part that sscanf did not find stays 0, so "V2.1" would be reported as 2, 1, 0.
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&Window::onCreateWebView), data);
}

WebKitWebView* Window::onCreateWebView(WebKitAutomationSession*, gpointer data) {
  // Automation drives the window's existing view; no second one is created for the session.
  return static_cast<Window*>(data)->view_;
}

// The page never leaves the embedded front end; frames may show data addresses (PDF).
gboolean Window::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer) {
  // A request for a new window is refused whatever its address, even one the list below would
  // allow.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // FALSE leaves the decision to WebKit's default handling, while TRUE says it was settled here.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  std::string_view uri = webkit_uri_request_get_uri(request);
  for (std::string_view allowed : {"app:", "about:", "data:", "blob:"})
    if (uri.starts_with(allowed)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void Window::onViewClose(WebKitWebView*, gpointer data) {
  auto* self = static_cast<Window*>(data);
  // Destroying the window runs onDestroy, which clears window_, so a later close or signal finds
  // null and does nothing.
  if (self->window_) gtk_widget_destroy(self->window_);
}

// SIGINT and SIGTERM close the window like the user would, so shut-down still runs.
gboolean Window::onSignal(gpointer data) {
  auto* self = static_cast<Window*>(data);
  if (self->window_) gtk_widget_destroy(self->window_);
  // The source stays installed because run removes it by its id. GLib calls this handler from the
  // main loop, not in signal context, so GTK calls are allowed here.
  return G_SOURCE_CONTINUE;
}

void Window::onDestroy(GtkWidget*, gpointer data) {
  static_cast<Window*>(data)->window_ = nullptr;
  gtk_main_quit();
}

core::Status Window::run() {
  if (!gtk_init_check(nullptr, nullptr)) return core::fail("无法初始化图形界面：没有可用的显示");

  // Start-up may write a backup; the window paints meanwhile and calls wait for it.
  std::promise<void> startedPromise;
  started_ = startedPromise.get_future().share();
  // The thread refers to startedPromise on this stack frame, so it has to be joined before run
  // returns; the early return above comes before the thread exists.
  std::thread starter([this, &startedPromise] {
    app_.startup();
    startedPromise.set_value();
  });

  GRef<WebKitWebContext> context(webkit_web_context_new());
  // The page is Chinese whatever the machine's locale: date fields read 年/月/日.
  const gchar* languages[] = {"zh-CN", nullptr};
  webkit_web_context_set_preferred_languages(context.get(), languages);
  webkit_web_context_register_uri_scheme(context.get(), kScheme, &Window::onScheme, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  // Module scripts are fetched in CORS mode, which a custom scheme has to be registered for.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
    g_signal_connect(context.get(), "automation-started", G_CALLBACK(&Window::onAutomationStarted),
                     this);
  }

  GRef<WebKitUserContentManager> content(webkit_user_content_manager_new());
  std::string script = BridgeScript(BridgeKind::Desktop);
  WebKitUserScript* user =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), user);
  webkit_user_script_unref(user);
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(),
                                                                         kMessageHandler, nullptr);
  // The detail after "::" has to equal the registered handler name, or onMessage is not called.
  std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
  g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(&Window::onMessage), this);

  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager", content.get(),
      "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  const Rgba& bg = options_.background;
  GdkRGBA rgba{bg.red, bg.green, bg.blue, bg.alpha};
  webkit_web_view_set_background_color(view_, &rgba);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&Window::onDecidePolicy), nullptr);
  g_signal_connect(view_, "close", G_CALLBACK(&Window::onViewClose), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), options_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), options_.width, options_.height);
  gtk_widget_set_size_request(window_, options_.minWidth, options_.minHeight);
  gtk_window_set_resizable(GTK_WINDOW(window_), options_.resizable ? TRUE : FALSE);
  // The window itself shows before the view's first frame; give it the page colour too.
  GRef<GtkCssProvider> css(gtk_css_provider_new());
  // Doubled braces print as single ones. Adding 0.5 before the cast rounds to the nearest value:
  // 0.25 becomes 63.75, then 64.25, then 64, where a bare cast would give 63. Alpha stays a
  // fraction, as CSS expects.
  std::string rule = fmt::format(
      "window {{ background-color: rgba({},{},{},{}); }}", static_cast<int>(bg.red * 255 + 0.5),
      static_cast<int>(bg.green * 255 + 0.5), static_cast<int>(bg.blue * 255 + 0.5), bg.alpha);
  gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_),
                                 GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The container takes over the view's floating reference, so from here on the window owns the
  // view.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(&Window::onDestroy), this);

  // Stays null when scripted dialogs are used, hence the check before closeAll.
  std::shared_ptr<GtkDialogs> native;
  const char* answers = std::getenv(kDialogAnswersEnv);
  if (options_.automation && answers && *answers) {
    app_.setDialogs(std::make_shared<ScriptedDialogs>(answers));
  } else {
    native = std::make_shared<GtkDialogs>(GTK_WINDOW(window_));
    app_.setDialogs(native);
  }

  guint sigint = g_unix_signal_add(SIGINT, &Window::onSignal, this);
  guint sigterm = g_unix_signal_add(SIGTERM, &Window::onSignal, this);
  webkit_web_view_load_uri(view_, kStartUri);
  gtk_widget_show_all(window_);
  gtk_main();

  g_source_remove(sigint);
  g_source_remove(sigterm);
  closing_ = true;
  if (native) native->closeAll();
  // Start-up is joined first, since workers wait for it. drain then sees every call out, and only
  // after that are the dialogs detached and the app shut down, because a running call may still
  // use both.
  starter.join();
  calls_.drain();
  app_.setDialogs(nullptr);
  app_.shutdown();
  return {};
}

}  // namespace

core::Status RunWindow(app::App& app, const WindowOptions& options) {
  // Detached workers hold a pointer to this stack object, which works because run does not return
  // before drain has counted every call out.
  Window window(app, options);
  return window.run();
}

}  // namespace shell
