/*
 * Holds the item catalogue as parallel arrays, where one position across all arrays is one item,
 * and reads, edits, checks and writes that form. Instance() gets it through load(), which turns a
 * failed read into an empty catalogue, while fromJson parses strictly and throws at the first
 * problem. Lookups put a record together from the arrays, so these must stay equally long.
 * contentProblems and checkAsset gather their findings in a list instead of throwing.
 */
#include "progress/equipment_data.h"

#include <set>
#include <stdexcept>

#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/base/text_escape.h"
#include "progress/save_player.h"

namespace {

// The order matters: contentProblems names its k-th size with entry k + 1, so itemID has to stay
// first and the others have to match the order used there. fromJson also takes its known fields
// from this list.
const char* const kArrayFields[] = {"itemID", "itemName", "hp", "attack", "defense", "block", "typeEquipment", "price"};

// Throws and never returns, so callers need no return after it. File "a.json", field "hp[3]" and a
// message give "a.json: field 'hp[3]': message"; an empty field leaves the middle part out.
[[noreturn]] void fail(const std::string& file, const std::string& field, const std::string& message) {
    std::string m = file;
    if (!field.empty()) m += ": field '" + field + "'";
    throw engine::LoadError(m + ": " + message);
}

const engine::Json& arrayField(const engine::Json& j, const char* name, const std::string& file) {
    // The presence test must come first, because reading a missing key from a const object is not
    // allowed. The reference returned below points into `j` and is valid only as long as that
    // lives.
    if (!j.contains(name)) fail(file, name, "missing");
    const engine::Json& a = j[name];
    if (!a.is_array()) fail(file, name, "expected a list");
    return a;
}

std::string at(const char* field, size_t i) { return std::string(field) + "[" + std::to_string(i) + "]"; }

void readTexts(const engine::Json& j, const char* name, const std::string& file, std::vector<std::string>& out) {
    const engine::Json& a = arrayField(j, name, file);
    out.clear();
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].is_string()) fail(file, at(name, i), "expected a text");
        out.push_back(a[i].get<std::string>());
    }
}

int32_t readInt(const engine::Json& v, const std::string& file, const std::string& field) {
    // A number written as 3.0 is refused as well, since it is parsed as a floating-point value.
    if (!v.is_number_integer()) fail(file, field, "expected a whole number");
    // Unsigned values are compared as uint64_t, because 18446744073709551615 read as int64_t would
    // become -1 and pass the range test. 2147483647 is the largest value let through.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > INT32_MAX
                               : (v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX))
        fail(file, field, "outside the 32-bit range");
    return static_cast<int32_t>(v.get<int64_t>());
}

void readInts(const engine::Json& j, const char* name, const std::string& file, std::vector<int32_t>& out) {
    const engine::Json& a = arrayField(j, name, file);
    out.clear();
    for (size_t i = 0; i < a.size(); ++i) out.push_back(readInt(a[i], file, at(name, i)));
}

// An enumeration value as its integer (the stored form), or by name.
TypeEquiptment readType(const engine::Json& v, const std::string& file, const std::string& field) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // The position in the name table becomes the enumeration value, so the names must be
        // listed in value order from 0. The match is exact, including upper and lower case.
        for (int i = 0; i < engine::EnumNames<TypeEquiptment>::count; ++i)
            if (s == engine::EnumNames<TypeEquiptment>::names[i]) return static_cast<TypeEquiptment>(i);
        fail(file, field, "unknown item type \"" + s + "\"");
    }
    // Takes a number of 32 bits without comparing it with the known types; contentProblems reports
    // the values that have no name.
    return static_cast<TypeEquiptment>(readInt(v, file, field));
}

}  // namespace

// --- lookups ---------------------------------------------------------------------------------------

EquipmentData& EquipmentData::Instance(engine::World& world) {
    return world.keep<EquipmentData>([&world] { return load(world); });
}

std::unique_ptr<EquipmentData> EquipmentData::load(engine::World& w) {
    const std::string file = w.assetPath(EquipmentDataSettingPath, EquipmentDataSettingAssetName);
    try {
        return fromJson(w.loadJsonAsset(EquipmentDataSettingPath, EquipmentDataSettingAssetName), file);
    } catch (const engine::LoadError& e) {
        // loadJsonAsset's messages already start with the file's path.
        const std::string what = e.what();
        // rfind with position 0 tests only the start of the message, so the path appears once
        // whether or not the error already carries it.
        engine::logError("Item catalogue \"" + std::string(EquipmentDataSettingAssetName) + "\" not loaded, using an empty one: " +
                         (what.rfind(file, 0) == 0 ? what : file + ": " + what));
        auto empty = std::make_unique<EquipmentData>();
        // Lets GetItemWithID stay quiet later: with nothing loaded, each id would otherwise add
        // its own "no item" line to the one error logged here.
        empty->unreadable_ = true;
        return empty;
    }
}

// at() throws std::out_of_range if one of the arrays is shorter than the position asked for.
// `index` is not filled here; GetEquipmentListWithType sets it.
EquipmentData::EquipmentList EquipmentData::recordAt(size_t i) const {
    EquipmentList r;
    r.itemID = itemID.at(i);
    r.itemName = itemName.at(i);
    r.hp = hp.at(i);
    r.attack = attack.at(i);
    r.defense = defense.at(i);
    r.block = block.at(i);
    r.price = price.at(i);
    r.typeEquipment = typeEquipment.at(i);
    return r;
}

EquipmentData::EquipmentList EquipmentData::GetItemWithID(engine::World& world, const std::string& itemID) {
    // An empty id gets a default record without an error line and before the catalogue is fetched.
    // An unknown id gets the same record, but is logged.
    if (itemID.empty()) return {};
    const EquipmentData& data = Instance(world);
    // The first match is returned, so an item that repeats an earlier id cannot be reached by id.
    for (size_t i = 0; i < data.itemID.size(); ++i)
        if (data.itemID[i] == itemID) return data.recordAt(i);
    if (!data.unreadable_) engine::logError("Item catalogue has no item with id \"" + engine::shortenedText(itemID) + "\"");
    return {};
}

std::vector<EquipmentData::EquipmentList> EquipmentData::GetEquipmentListWithType(TypeEquiptment _typequipment) const {
    std::vector<EquipmentList> list;
    for (size_t i = 0; i < typeEquipment.size(); ++i) {
        if (typeEquipment[i] != _typequipment) continue;
        EquipmentList r = recordAt(i);
        // Keeps the position in the whole catalogue, which differs from the one in this list: for
        // the types Helm, Shield, Helm, the Helm list carries the indexes 0 and 2.
        r.index = static_cast<int32_t>(i);
        list.push_back(std::move(r));
    }
    return list;
}

// --- editing ---------------------------------------------------------------------------------------

void EquipmentData::AddItem() {
    // One push per array keeps all eight the same length; a new field needs its push here too. The
    // placeholder id is the same each time, so two unedited new items are reported as a repeated
    // id by contentProblems.
    itemID.push_back("[Enter ID]");
    itemName.push_back("[Enter Name]");
    hp.push_back(0);
    attack.push_back(0);
    defense.push_back(0);
    block.push_back(0);
    typeEquipment.push_back(selectList);
    price.push_back(0);
}

void EquipmentData::DeleteItem(int32_t _index) {
    // Tested before the cast, since -1 as size_t becomes a huge number and would pass for a
    // position past the end, which is ignored without an error.
    if (_index < 0) throw std::out_of_range("DeleteItem: negative position " + std::to_string(_index));
    const auto i = static_cast<size_t>(_index);
    if (i >= itemID.size()) return;
    // The lambda is generic because the arrays differ in element type. It tests each array's own
    // length, so a shorter array is left alone and nothing is erased past its end.
    auto erase = [i](auto& array) {
        if (i < array.size()) array.erase(array.begin() + static_cast<std::ptrdiff_t>(i));
    };
    erase(itemID);
    erase(itemName);
    erase(hp);
    erase(attack);
    erase(defense);
    erase(block);
    erase(typeEquipment);
    erase(price);
}

// --- stored form -----------------------------------------------------------------------------------

std::unique_ptr<EquipmentData> EquipmentData::fromJson(const engine::Json& j, const std::string& file) {
    if (!j.is_object()) fail(file, "", "a catalogue is one object with the fields selectList, itemID, itemName, hp, attack, "
                                       "defense, block, typeEquipment, price");
    // Runs before any field is read, so a misspelt "defence" is reported by its own name and not
    // as a missing "defense".
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = it.key() == "selectList";
        for (const char* f : kArrayFields) known = known || it.key() == f;
        if (!known) fail(file, it.key(), "unknown field");
    }
    // If a later step throws, the unique_ptr frees the half-filled catalogue, so a caller gets
    // either a complete one or none.
    auto data = std::make_unique<EquipmentData>();
    // The stored selection belongs to the editing tool; the game never reads it.
    if (j.contains("selectList")) data->selectList = readType(j["selectList"], file, "selectList");
    readTexts(j, "itemID", file, data->itemID);
    readTexts(j, "itemName", file, data->itemName);
    readInts(j, "hp", file, data->hp);
    readInts(j, "attack", file, data->attack);
    readInts(j, "defense", file, data->defense);
    readInts(j, "block", file, data->block);
    const engine::Json& types = arrayField(j, "typeEquipment", file);
    for (size_t i = 0; i < types.size(); ++i) data->typeEquipment.push_back(readType(types[i], file, at("typeEquipment", i)));
    readInts(j, "price", file, data->price);
    // A negative price would pay the buyer; a comma would split the id in the saved inventory
    // text, where the shop would then never find it owned.
    for (size_t i = 0; i < data->price.size(); ++i)
        if (data->price[i] < 0)
            fail(file, at("price", i), "is " + std::to_string(data->price[i]) + "; a price must be 0 or more");
    for (size_t i = 0; i < data->itemID.size(); ++i)
        if (data->itemID[i].find(SavePlayer::InventorySeparator) != std::string::npos)
            fail(file, at("itemID", i), "\"" + data->itemID[i] + "\" holds a comma, which separates the ids of the saved inventory");

    const size_t n = data->itemID.size();
    // The reads above have shown that each of these fields is a list, so size() counts its
    // entries. Four ids with three prices stop here, at "price", with the two counts in the
    // message.
    for (const char* f : kArrayFields)
        if (j[f].size() != n)
            fail(file, f, "has " + std::to_string(j[f].size()) + " entries, itemID has " + std::to_string(n) +
                              ": every array must hold one entry per item");
    return data;
}

// ordered_json writes the fields in the order they are assigned here, so that order is the layout
// of the stored text.
nlohmann::ordered_json EquipmentData::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["selectList"] = static_cast<int32_t>(selectList);
    j["itemID"] = itemID;
    j["itemName"] = itemName;
    j["hp"] = hp;
    j["attack"] = attack;
    j["defense"] = defense;
    j["block"] = block;
    nlohmann::ordered_json types = nlohmann::ordered_json::array();
    // Written as integers, which readType takes back without a name, so a type value that has no
    // name also survives saving and loading.
    for (TypeEquiptment t : typeEquipment) types.push_back(static_cast<int32_t>(t));
    j["typeEquipment"] = std::move(types);
    j["price"] = price;
    return j;
}

std::vector<std::string> EquipmentData::contentProblems() const {
    std::vector<std::string> problems;
    const size_t n = itemID.size();
    const size_t sizes[] = {itemName.size(), hp.size(), attack.size(), defense.size(), block.size(), typeEquipment.size(), price.size()};
    // itemID is the measure and not in `sizes`, hence the shift by one: k = 2 is the size of
    // attack, which is kArrayFields[3]. Unequal lengths are noted and the checks go on.
    for (size_t k = 0; k < std::size(sizes); ++k)
        if (sizes[k] != n)
            problems.push_back(std::string("array ") + kArrayFields[k + 1] + " has " + std::to_string(sizes[k]) +
                               " entries, itemID has " + std::to_string(n));
    std::set<std::string> seen;
    for (size_t i = 0; i < n; ++i) {
        // An empty id is reported by position, as there is no id to quote. insert().second is
        // false for an id seen before, so an id used three times gives two lines.
        if (itemID[i].empty()) problems.push_back("item " + std::to_string(i) + " has the empty id");
        else if (!seen.insert(itemID[i]).second) problems.push_back("item id \"" + itemID[i] + "\" is used more than once");
        // The length test is needed because typeEquipment may be shorter than itemID here. A value
        // without a name shows as an empty enumName.
        if (i < typeEquipment.size() && engine::enumName(typeEquipment[i])[0] == '\0')
            problems.push_back("item \"" + itemID[i] + "\" has the type " + std::to_string(static_cast<int32_t>(typeEquipment[i])) +
                               ", outside 0 to 5");
    }
    return problems;
}

std::vector<std::string> EquipmentData::checkAsset(const engine::World& world) {
    std::unique_ptr<EquipmentData> data;
    const std::string file = world.assetPath(EquipmentDataSettingPath, EquipmentDataSettingAssetName);
    try {
        // Parses the asset directly and not through Instance(), which would swap a broken file for
        // an empty catalogue and lose the cause. A load error is then the only entry returned, as
        // there is nothing further to examine.
        data = fromJson(world.loadJsonAsset(EquipmentDataSettingPath, EquipmentDataSettingAssetName), file);
    } catch (const engine::LoadError& e) {
        return {e.what()};
    }
    std::vector<std::string> problems;
    for (auto& p : data->contentProblems()) problems.push_back(file + ": " + p);
    // Pairs each of these default ids with the type it must have in the catalogue.
    const std::pair<const char*, TypeEquiptment> defaults[] = {{SavePlayer::DefaultHead, TypeEquiptment::Helm},
                                                               {SavePlayer::DefaultUpperBody, TypeEquiptment::TopArmor},
                                                               {SavePlayer::DefaultLowerBody, TypeEquiptment::LowArmor},
                                                               {SavePlayer::DefaultOneHand, TypeEquiptment::OneHandWeapon}};
    for (const auto& [id, type] : defaults) {
        // Stops at the first item with the id, or at the array's size if there is none, which the
        // next test reads as missing. The type is compared only for an item that was found.
        size_t i = 0;
        while (i < data->itemID.size() && data->itemID[i] != id) ++i;
        if (i == data->itemID.size())
            problems.push_back(file + ": the default item \"" + id + "\" is missing");
        else if (i < data->typeEquipment.size() && data->typeEquipment[i] != type)
            problems.push_back(file + ": the default item \"" + id + "\" must have the type " + engine::enumName(type));
    }
    return problems;
}
