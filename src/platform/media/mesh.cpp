/*
 * Ties the MeshRenderer members to the field names used in data and registers the component; there
 * is no drawing code here.
 */
#include "platform/media/mesh.h"

#include "platform/scene/describe.h"

namespace engine {

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.reusable()
        .field("primitive", &MeshRenderer::primitive)
        .field("size", &MeshRenderer::size)
        .field("color", &MeshRenderer::color)
        .field("offset", &MeshRenderer::offset)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("receiveShadows", &MeshRenderer::receiveShadows)
        .field("emission", &MeshRenderer::emission)
        .field("metallic", &MeshRenderer::metallic)
        .field("bevel", &MeshRenderer::bevel)
        .field("model", &MeshRenderer::model);
}

}  // namespace engine

using engine::MeshRenderer;
// Stands outside the namespace, so it relies on the using declaration above to find the
// unqualified name.
SD_REGISTER_COMPONENT(MeshRenderer);
