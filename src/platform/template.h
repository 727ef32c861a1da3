#pragma once
// Object templates: a tree of objects with components, read from assets/templates/NAME.json,
// of which copies are spawned.
#include <string>

#include "platform/registry.h"

namespace engine {

class Template {
public:
    Template(std::string name, std::string file, Json root) : name_(std::move(name)), file_(std::move(file)), root_(std::move(root)) {}
    const std::string& name() const { return name_; }
    const std::string& file() const { return file_; }
    /// The root object's JSON (name, transform, components, children).
    const Json& root() const { return root_; }

private:
    std::string name_;
    std::string file_;
    Json root_;
};

}  // namespace engine
