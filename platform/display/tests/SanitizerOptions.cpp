// The display tests load SDL and the X libraries, which open libraries of
// their own with dynamic thread-local blocks. When one of their threads is
// ending just as the leak check at exit walks the threads, the checker
// reads that thread's block list half torn down and crashes after every
// test has passed. Those blocks hold nothing of ours, so the checker is
// told not to follow them; every other sanitizer option still comes from
// the environment.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
