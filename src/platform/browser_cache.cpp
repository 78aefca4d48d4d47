#include "platform/browser_cache.h"

namespace quarrimo {

// Placeholder until the cache readers land: no cache, no entries.
void BrowserCache::EnumerateCacheEntries(int) {}

}  // namespace quarrimo
