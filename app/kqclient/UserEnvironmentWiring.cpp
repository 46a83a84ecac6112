#include "app/kqclient/UserEnvironmentWiring.h"

#include "user/AboutCommand.h"
#include "user/OrderByEditor.h"
#include "user/QueryEditor.h"
#include "user/UserMode.h"

#include "language/commands/QueryCommands.h"

#include "plugins/ProgramMenus.h"

#include "db/OrderBy.h"

void RegisterUserEnvironmentWiring()
{
    SetUserModeDelegate(UserModeReachDelegate());
    SetAboutDelegate(SessionAboutDelegate(&AboutMethodName));
    SetQueryEditorDelegate(UserQueryEditorsDelegate());
    SetOrderByDelegate(UserOrderByDelegate());
}

void UnregisterUserEnvironmentWiring()
{
    ResetUserModeDelegate();
    ResetAboutDelegate();
    ResetOrderByDelegate();
    ResetQueryEditorDelegate();
}
