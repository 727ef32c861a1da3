#pragma once
// Object templates: a tree of objects with components, read from assets/templates/NAME.json,
// of which copies are spawned.
#include <memory>
#include <string>

#include "platform/scene/registry.h"

namespace engine {

class Template {
public:
    Template(std::string name, std::string file, Json root);
    ~Template();
    const std::string& name() const { return name_; }
    const std::string& file() const { return file_; }
    /// The root object's JSON (name, transform, components, children).
    const Json& root() const { return *root_; }

private:
    std::string name_;
    std::string file_;
    std::unique_ptr<const Json> root_;  // held by pointer: headers see only the JSON declarations
};

}  // namespace engine
