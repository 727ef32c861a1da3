/*
 * Registers the skinned body under its scene field names; its list of shapes is read through the
 * record codec, which uses the shape's own describe.
 */
#include "platform/media/skinned_body.h"

#include "platform/scene/describe.h"

namespace engine {

// Keys left out keep the member defaults; a key not listed here fails as an unknown field.
void BodyShape::describe(RecordBuilder<BodyShape>& r) {
    r.field("bone", &BodyShape::bone)
        .field("from", &BodyShape::from)
        .field("to", &BodyShape::to)
        .field("profile", &BodyShape::profile)
        .field("squareness", &BodyShape::squareness)
        .field("color", &BodyShape::color)
        .field("metallic", &BodyShape::metallic);
}

void SkinnedBody::describe(TypeBuilder<SkinnedBody>& t) {
    t.field("shapes", &SkinnedBody::shapes).field("blendRadius", &SkinnedBody::blendRadius)
        .field("model", &SkinnedBody::model);
}

SD_REGISTER_COMPONENT(SkinnedBody);

}  // namespace engine
