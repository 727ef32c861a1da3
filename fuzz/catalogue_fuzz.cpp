// The item catalogue loader on arbitrary JSON: it either reads a catalogue or throws LoadError,
// nothing else. A catalogue that reads survives its own checks and lookups, and its stored form
// reads back to the same items.
#include "fuzz_support.h"
#include "platform/scene/describe.h"
#include "progress/equipment_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const engine::Json json = engine::Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return 0;
    std::unique_ptr<EquipmentData> catalogue;
    try {
        catalogue = EquipmentData::fromJson(json, "EquipmentDataSetting.json");
    } catch (const engine::LoadError&) {
        return 0;
    }
    (void)catalogue->contentProblems();
    size_t listed = 0;
    for (int t = 0; t < engine::EnumNames<TypeEquiptment>::count; ++t)
        listed += catalogue->GetEquipmentListWithType(static_cast<TypeEquiptment>(t)).size();
    if (listed > catalogue->ItemID().size()) fuzzing::fail("more items listed by type than the catalogue holds");

    std::unique_ptr<EquipmentData> again;
    try {
        again = EquipmentData::fromJson(catalogue->toJson(), "EquipmentDataSetting.json");
    } catch (const engine::LoadError& e) {
        fuzzing::fail(std::string("the stored form of a catalogue does not read back: ") + e.what());
    }
    if (again->ItemID() != catalogue->ItemID() || again->ItemName() != catalogue->ItemName() || again->Hp() != catalogue->Hp() ||
        again->Attack() != catalogue->Attack() || again->Defense() != catalogue->Defense() || again->Block() != catalogue->Block() ||
        again->TypeEquipments() != catalogue->TypeEquipments() || again->Price() != catalogue->Price())
        fuzzing::fail("the stored form of a catalogue reads back to other items");
    return 0;
}
