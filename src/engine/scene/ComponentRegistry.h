#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Singleton.h"
#include "engine/scene/Component.h"

namespace engine {

// Component types by name, so scene and template files can name them ("Image", "Token", ...).
class ComponentRegistry : public CSingleton<ComponentRegistry> {
  public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <typename T>
    void Register(const std::string& name) {
        Register(name, [] { return std::make_unique<T>(); });
    }
    void Register(const std::string& name, Factory factory) {
        factories_[name] = std::move(factory);
    }
    bool Has(const std::string& name) const { return factories_.count(name) > 0; }
    // A new component of the named type, or null for a name nobody registered.
    std::unique_ptr<Component> Create(const std::string& name) const {
        auto it = factories_.find(name);
        return it == factories_.end() ? nullptr : it->second();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (auto& [name, f] : factories_)
            names.push_back(name);
        return names;
    }

  private:
    friend class CSingleton<ComponentRegistry>;
    ComponentRegistry() = default;
    std::map<std::string, Factory> factories_;
};

}  // namespace engine
