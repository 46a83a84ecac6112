/*
 * Provides the fixture data of the structure tests: resources looked up by type and id in a map,
 * and a description of three tables with relations, nested subtables and forms. The description is
 * put together by value, so a field or table has to be complete before it is pushed into its
 * parent.
 */
#include "StructureTestSupport.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"

// Looks up with find, so a missing resource gives an error, adds no empty entry to the map and
// leaves *data as it was. On success the caller gets its own copy of the bytes.
int16_t MemoryStructureSource::GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data)
{
    auto it = fResources.find({type, id});
    if (it == fResources.end())
        return kErrStructureMissing;
    *data = it->second;
    return 0;
}

FieldDescription Field(const char* name, uint8_t type)
{
    FieldDescription field;
    field.name = name;
    field.type = type;
    return field;
}

StructureDescription SampleStructure()
{
    StructureDescription d;
    TableDescription customers;
    customers.name = "Customers";
    customers.fields.push_back(Field("Name", kFieldAlpha));
    customers.fields.push_back(Field("Age", kFieldInteger));
    FieldDescription city = Field("City", kFieldLongInteger);
    city.relatedTable = "Cities";
    city.relatedField = "Number";
    city.autoManyToOne = true;
    customers.fields.push_back(city);
    // Lines goes into Orders before Orders goes into Customers, because push_back copies. By
    // position, Quantity's subtable is reached through field 4 of Customers, then field 2 of
    // Orders.
    FieldDescription orders = Field("Orders", kFieldSubtable);
    orders.subtableFields.push_back(Field("Item", kFieldAlpha));
    FieldDescription lines = Field("Lines", kFieldSubtable);
    lines.subtableFields.push_back(Field("Quantity", kFieldInteger));
    orders.subtableFields.push_back(lines);
    customers.fields.push_back(orders);
    customers.forms = {"Input", "List"};
    d.tables.push_back(customers);

    TableDescription cities;
    cities.name = "Cities";
    cities.fields.push_back(Field("Number", kFieldLongInteger));
    cities.fields.push_back(Field("Name", kFieldAlpha));
    FieldDescription region = Field("Region", kFieldLongInteger);
    region.relatedTable = "Regions";
    region.relatedField = "Id";
    cities.fields.push_back(region);
    d.tables.push_back(cities);

    TableDescription regions;
    regions.name = "Regions";
    regions.fields.push_back(Field("Id", kFieldLongInteger));
    FieldDescription capital = Field("Capital", kFieldLongInteger);
    capital.relatedTable = "Cities";
    capital.relatedField = "Number";
    regions.fields.push_back(capital);
    d.tables.push_back(regions);
    return d;
}
