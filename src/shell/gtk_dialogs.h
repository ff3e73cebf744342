// The native file choosers of the desktop window. Operations run on worker threads; each
// dialog is shown on the GTK main thread while the calling worker waits for the answer.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/dialogs.h"

namespace shell {

class GtkDialogs final : public app::Dialogs {
 public:
  explicit GtkDialogs(GtkWindow* parent) : parent_(parent) {}
  ~GtkDialogs() override;

  std::string SavePath(const std::string& title, const std::string& suggestedName,
                       const app::FileFilter& filter) override;
  std::string OpenPath(const std::string& title, const app::FileFilter& filter) override;

  // The window is closing: open dialogs answer cancel and new ones are not shown.
  // Main thread only.
  void closeAll();

 private:
  struct Request;
  std::string ask(bool save, const std::string& title, const std::string& suggestedName,
                  const app::FileFilter& filter);
  static gboolean show(gpointer data);
  static void onResponse(GtkNativeDialog* dialog, gint response, gpointer data);
  void finish(Request* request, std::string path);

  GtkWindow* parent_;
  std::atomic<bool> closing_{false};
  std::mutex mu_;
  std::map<Request*, GtkFileChooserNative*> open_;  // main thread; mu_ for the map itself
};

}  // namespace shell
