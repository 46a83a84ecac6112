// A library for the tests of run-time loading: two exported entry points
// and one that stays hidden, as a real plug-in exports only its entries.
#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) int32_t KqTestLibraryAnswer()
{
    return 42;
}

__attribute__((visibility("default"))) int32_t KqTestLibraryAdd(int32_t a, int32_t b)
{
    return a + b;
}

int32_t KqTestLibraryHidden()
{
    return 7;
}

} // extern "C"
