/*
 * Keeps one process-wide metrics record that starts as the headless default; the setter replaces
 * it whole or leaves it alone, and the getter returns a copy, so callers never hold a reference
 * into it.
 */
#include "platform/native/NativeDisplayMetrics.h"

namespace {

NativeDisplayMetrics sMetrics = kHeadlessDisplayMetrics;

} // namespace

NativeDisplayMetrics NativeGetDisplayMetrics()
{
    return sMetrics;
}

bool NativeSetDisplayMetrics(const NativeDisplayMetrics* metrics)
{
    if (metrics == nullptr) {
        sMetrics = kHeadlessDisplayMetrics;
        return true;
    }
    if (metrics->horzRes < 1 || metrics->vertRes < 1 || metrics->horzSize < 1 || metrics->vertSize < 1
        || metrics->logPixelsX < 1 || metrics->logPixelsY < 1)
        return false;
    sMetrics = *metrics;
    return true;
}
