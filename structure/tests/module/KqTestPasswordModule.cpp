// A password module for the tests, loaded like any other: it reports the
// module code 7 and produces a fixed identification block, which no server
// of the tests accepts.
#include "structure/PasswordModule.h"

namespace {

char sBlock[] = "test identification";

} // namespace

extern "C" __attribute__((visibility("default"))) int16_t PassMain(PassMainBlock* block)
{
    switch (block->selector) {
    case kPassIdentify:
        block->moduleCode = 7;
        return 0;
    case kPassProduce:
    case kPassAnswer:
        block->output = sBlock;
        block->outputLength = uint16_t(sizeof sBlock);
        return 0;
    case kPassRelease:
    case kPassUnload:
        return 0;
    default:
        return -1;
    }
}
