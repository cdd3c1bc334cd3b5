#pragma once
// The name by which processes find an endpoint, in place of a window's class and title
// (FindWindow). Only one pair is ever looked up across processes: the manager's tray window.
#include <string>

namespace qz {

struct IpcEndpointName {
  std::string className;
  std::string title;

  // Both parts non-empty and made of letters, digits, '_' and '-' only, so the pair can name files.
  bool isValid() const;
  std::string socketFileName() const { return className + "." + title + ".sock"; }
  std::string lockFileName() const { return className + "." + title + ".lock"; }
  std::string describe() const { return "\"" + className + "\"/\"" + title + "\""; }
};

}  // namespace qz
