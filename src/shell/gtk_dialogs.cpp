/*
 * Carries a file dialog from a worker thread to the GTK main thread and its answer back. SavePath
 * and OpenPath go through ask, which queues a Request and blocks on its future; show builds the
 * chooser on the main thread, and onResponse passes the chosen path to finish. Every request ends
 * in finish, which fulfils the promise and frees the request, whether the user answered, cancelled
 * or closeAll stepped in. An empty path means cancel.
 */
#include "shell/gtk_dialogs.h"

#include <cctype>
#include <vector>

namespace shell {

// Allocated by ask and deleted by finish; in between it is the signal's user data and the key in
// open_, so its address must not change.
struct GtkDialogs::Request {
  GtkDialogs* owner;
  bool save;
  std::string title, suggestedName;
  app::FileFilter filter;
  std::promise<std::string> answer;
};

namespace {

// GTK globs are case-sensitive; "*.pdf" becomes "*.[pP][dD][fF]" so Scan.PDF is offered.
std::string caseless(const std::string& glob) {
  std::string out;
  for (unsigned char c : glob) {
    if (std::isalpha(c)) {
      out += '[';
      out += static_cast<char>(std::tolower(c));
      out += static_cast<char>(std::toupper(c));
      out += ']';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// One entry may hold several globs: "*.jpg;*.png" gives two patterns, and empty pieces between
// semicolons are dropped.
std::vector<std::string> patternsOf(const app::FileFilter& filter) {
  std::vector<std::string> out;
  for (const auto& p : filter.patterns) {
    size_t start = 0;
    while (start <= p.size()) {
      size_t end = p.find(';', start);
      if (end == std::string::npos) end = p.size();
      if (end > start) out.push_back(p.substr(start, end - start));
      start = end + 1;
    }
  }
  return out;
}

}  // namespace

GtkDialogs::~GtkDialogs() = default;

std::string GtkDialogs::SavePath(const std::string& title, const std::string& suggestedName,
                                 const app::FileFilter& filter) {
  return ask(true, title, suggestedName, filter);
}

std::string GtkDialogs::OpenPath(const std::string& title, const app::FileFilter& filter) {
  return ask(false, title, "", filter);
}

// Must not be called on the main thread: the wait would block the very loop that has to deliver
// the response.
std::string GtkDialogs::ask(bool save, const std::string& title, const std::string& suggestedName,
                            const app::FileFilter& filter) {
  if (closing_) return "";
  auto* request = new Request{this, save, title, suggestedName, filter, {}};
  // Taken before the hand-over, because finish may already have deleted the request when
  // g_main_context_invoke returns.
  auto answer = request->answer.get_future();
  g_main_context_invoke(nullptr, &GtkDialogs::show, request);
  return answer.get();
}

gboolean GtkDialogs::show(gpointer data) {
  auto* request = static_cast<Request*>(data);
  GtkDialogs* self = request->owner;
  // Checked again because closeAll may have run while this request was queued; it was not in open_
  // then, so it has to be answered here or its worker would wait forever.
  if (self->closing_) {
    self->finish(request, "");
    return G_SOURCE_REMOVE;
  }
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      request->title.c_str(), self->parent_,
      request->save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
      nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  if (request->save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request->suggestedName.c_str());
  }
  auto patterns = patternsOf(request->filter);
  if (!patterns.empty()) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, request->filter.name.c_str());
    for (const auto& p : patterns) gtk_file_filter_add_pattern(f, caseless(p).c_str());
    gtk_file_chooser_add_filter(chooser, f);  // takes the floating reference
  }
  {
    // Registered before the dialog is shown, so that finish and closeAll can find it.
    std::lock_guard lock(self->mu_);
    self->open_[request] = dialog;
  }
  g_signal_connect(dialog, "response", G_CALLBACK(&GtkDialogs::onResponse), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return G_SOURCE_REMOVE;
}

void GtkDialogs::onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<Request*>(data);
  std::string path;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The name is null when the choice has no local path; the answer then stays empty, like a
    // cancel.
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = name;
      g_free(name);
    }
  }
  request->owner->finish(request, std::move(path));
}

// Call it once per request, since it deletes it. The map entry is removed under the lock, but the
// GTK calls run after the lock is released. A request that never got a dialog has no entry and is
// simply answered.
void GtkDialogs::finish(Request* request, std::string path) {
  GtkFileChooserNative* dialog = nullptr;
  {
    std::lock_guard lock(mu_);
    auto it = open_.find(request);
    if (it != open_.end()) {
      dialog = it->second;
      open_.erase(it);
    }
  }
  if (dialog) {
    g_signal_handlers_disconnect_by_data(dialog, request);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
    g_object_unref(dialog);
  }
  // This wakes the worker in ask. Its future shares ownership of the result, so deleting the
  // request next does not disturb it.
  request->answer.set_value(std::move(path));
  delete request;
}

void GtkDialogs::closeAll() {
  // Set first, so that requests arriving from now on are answered with cancel instead of opening a
  // dialog.
  closing_ = true;
  std::vector<Request*> pending;
  {
    std::lock_guard lock(mu_);
    // Copied out because finish erases from open_ and locks mu_ itself; calling it inside this
    // loop would deadlock and invalidate the iterator.
    for (auto& [request, dialog] : open_) pending.push_back(request);
  }
  for (Request* r : pending) finish(r, "");
}

}  // namespace shell
