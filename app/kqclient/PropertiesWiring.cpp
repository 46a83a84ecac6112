/*
 * Owns the program's one Database Properties delegate and lends it by reference.
 */
#include "app/kqclient/PropertiesWiring.h"

#include "app/shell/DatabasePropertiesDialog.h"

namespace {

DatabasePropertiesDialog sPropertiesDelegate;

} // namespace

DatabasePropertiesDelegate& ProgramDatabaseProperties()
{
    return sPropertiesDelegate;
}
