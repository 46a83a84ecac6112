// What the user environment's tests share: the structure text of a method
// that another process runs to post the user environment two command
// events ($2, then $3) to the process $1, each once the file of its step
// ("kq-um-step1", "kq-um-step2") is in the temporary folder; and the codes
// of the events as numbers.
#pragma once

#include <string>

namespace kqtest {

inline std::string UserModePosterMethod(const std::string& name)
{
    return "method \"" + name + "\"\n"
           "    While(Test path name(Temporary folder+\"kq-um-step1\")#1)\n"
           "        Delay process(Current process;3)\n"
           "    End while\n"
           "    Post event(40;$2;0;0;0;0;$1)\n"
           "    While(Test path name(Temporary folder+\"kq-um-step2\")#1)\n"
           "        Delay process(Current process;3)\n"
           "    End while\n"
           "    Post event(40;$3;0;0;0;0;$1)\n"
           "end method\n";
}

} // namespace kqtest
