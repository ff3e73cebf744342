// Process entry. Until the window shell lands, opens the store and reports the data folder.
#include <cstdio>

#include "app/app.h"

int main() {
  app::App application;
  application.startup();
  auto store = application.db();
  if (!store) {
    std::fprintf(stderr, "Error: %s\n", store.error().message.c_str());
    return 0;
  }
  std::printf("Hollenby %s: data folder %s\n", app::kVersion, (*store)->DataDir.c_str());
  application.shutdown();
  return 0;
}
