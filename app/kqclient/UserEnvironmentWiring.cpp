/*
 * Hands the user environment's delegates to the layers that call them: user mode, About, the query
 * editors, Order By and method processes. Unregistering resets each one.
 */
#include "app/kqclient/UserEnvironmentWiring.h"

#include "user/AboutCommand.h"
#include "user/ExecuteMethod.h"
#include "user/OrderByEditor.h"
#include "user/QueryEditor.h"
#include "user/UserMode.h"

#include "language/commands/ProcessCommands.h"
#include "language/commands/QueryCommands.h"

#include "db/OrderBy.h"

void RegisterUserEnvironmentWiring()
{
    SetUserModeDelegate(UserModeReachDelegate());
    SetAboutDelegate(SessionAboutDelegate());
    SetQueryEditorDelegate(UserQueryEditorsDelegate());
    SetOrderByDelegate(UserOrderByDelegate());
    // The web wiring sets this delegate too, wrapping the same one, so the later call decides
    // which answers.
    SetMethodProcessDelegate(MethodProcessesOfUserEnvironment());
}

void UnregisterUserEnvironmentWiring()
{
    ResetUserModeDelegate();
    ResetAboutDelegate();
    ResetOrderByDelegate();
    ResetQueryEditorDelegate();
    ResetMethodProcessDelegate();
}
