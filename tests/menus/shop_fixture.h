#pragma once
// A small catalogue and a character with one visual piece per item, shared by the shop and
// main menu tests.
#include <string>

#include "menu_fixture.h"
#include "progress/equipment_data.h"

namespace menutest {

// Eight items: the four defaults (hp 10 + 20 + 15, attack 7, defense 3 + 2), a second helm with a
// negative bonus, a second upper body piece, a two-hand weapon and a shield.
inline const char* kCatalogue = R"({
  "selectList": 0,
  "itemID":        ["H0001", "H0002", "UB0001", "UB0002", "LB0001", "1H0001", "2H0001", "SH0001"],
  "itemName":      ["Cap", "Horned Helm", "Tunic", "Mail", "Trousers", "Short Sword", "Great Sword", "Buckler"],
  "hp":            [10, 5, 20, 40, 15, 0, 0, 0],
  "attack":        [0, 0, 0, 0, 0, 7, 12, 0],
  "defense":       [0, -2, 3, 6, 2, 0, 0, 0],
  "block":         [0, 0, 0, 0, 0, 0, 0, 4],
  "typeEquipment": [5, 5, 3, 3, 4, 0, 1, 2],
  "price":         [0, 100, 0, 250, 0, 0, 300, 60]
})";

/// A character object (for a scene's "objects" list) with Equipment, Status and a piece per item
/// under "Model", named by the item's id; a root object of the scene.
inline std::string characterJson(const std::string& name) {
    auto pieces = [&name](std::initializer_list<const char*> ids) {
        std::string s = "[";
        for (const char* id : ids) {
            if (s.size() > 1) s += ",";
            s += std::string(R"({"itemID": ")") + id + R"(", "itemObject": ")" + name + "/Model/" + id + R"("})";
        }
        return s + "]";
    };
    std::string children;
    for (const char* id : {"H0001", "H0002", "UB0001", "UB0002", "LB0001", "1H0001", "2H0001", "SH0001"}) {
        if (!children.empty()) children += ",";
        children += std::string(R"({"name": ")") + id + R"("})";
    }
    return R"({"name": ")" + name + R"(", "components": [
        {"type": "Status"},
        {"type": "Equipment",
         "equipmentHeadList": )" + pieces({"H0001", "H0002"}) + R"(,
         "equipmentUpperBodyList": )" + pieces({"UB0001", "UB0002"}) + R"(,
         "equipmentLowerBodyList": )" + pieces({"LB0001"}) + R"(,
         "equipmentOneHandList": )" + pieces({"1H0001"}) + R"(,
         "equipmentTwoHandList": )" + pieces({"2H0001"}) + R"(,
         "equipmentSheildList": )" + pieces({"SH0001"}) + R"(}],
      "children": [{"name": "Model", "children": [)" + children + R"(]}]})";
}

/// Writes the catalogue into `assets`, for a world made on them afterwards.
inline void writeCatalogue(const TempAssets& assets) { assets.write("Resources/EquipmentDataSetting.json", kCatalogue); }

}  // namespace menutest
