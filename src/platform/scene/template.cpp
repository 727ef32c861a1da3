/*
 * Moves a template's parsed JSON into heap storage that stays const.
 */
#include "platform/scene/template.h"

#include <nlohmann/json.hpp>

#include "platform/scene/describe.h"

namespace engine {

Template::Template(std::string name, std::string file, Json root)
    : name_(std::move(name)), file_(std::move(file)), root_(std::make_unique<const Json>(std::move(root))) {}

// Deleting root_ needs the complete Json type.
Template::~Template() = default;

}  // namespace engine
