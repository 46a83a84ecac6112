// A network component library for the tests of component loading: it
// registers under the TCP kind with its own name and does nothing else.
#include "transport/NetParamBlock.h"

#include <cstring>

namespace {

unsigned char sName[] = "\x0eTest component";
int sData = 0;

} // namespace

extern "C" __attribute__((visibility("default"))) void net_c32(NetParamBlock* block)
{
    block->result = 0;
    if (block->selector == kNetSelInit) {
        block->componentData = &sData;
        block->name = sName;
        block->value = kNetKindTcp;
    }
}
