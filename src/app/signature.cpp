// Record names for the front end's types.
#include "app/signature.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace app {

std::string TypeNames::demangled(const std::type_info& t) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so free has to release it.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(t.name());
}

// "core::ListResult<app::TypeNames::Generic>" -> "ListResult"
std::string TypeNames::nameOf(const std::type_info& t) {
  std::string full = demangled(t);
  // Cut at '<' first: otherwise rfind would meet the "::" inside the template arguments and the
  // example would yield "Generic>".
  full = full.substr(0, full.find('<'));
  auto colon = full.rfind("::");
  return colon == std::string::npos ? full : full.substr(colon + 2);
}

}  // namespace app
