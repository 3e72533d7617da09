// Makes a module's resources current for the length of a scope and gives the ones
// current before back at its end, on every way out.
#pragma once

#include "arxhost/resources.h"

namespace arxhost {

class ResourceScope {
  public:
    explicit ResourceScope(HINSTANCE module) : previous_(arxhostSetCurrentResourceModule(module)) {}
    ~ResourceScope() { arxhostSetCurrentResourceModule(previous_); }
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;

  private:
    HINSTANCE previous_;
};

}  // namespace arxhost
