/*
 * Builds the in-memory platform for tests and creates the separate random streams on demand.
 */
#include "engine/services.h"

namespace velk {

Platform Platform::for_tests(std::shared_ptr<CaptureSink> capture, uint64_t seed) {
    Platform p;
    p.log = capture ? std::make_unique<Logger>(capture)
                    : std::make_unique<Logger>(std::make_shared<CaptureSink>());
    p.clock = std::make_unique<ManualClock>();
    p.random = std::make_unique<Random>(seed);
    // The logger must exist by now, as its raw pointer is passed on.
    p.data = std::make_unique<MemoryDataDir>(p.log.get());
    p.resources = std::make_unique<MemoryResources>();
    p.os = OsInfo{};
    p.os.headless = true;
    p.os.features = {"pc", "headless"};
    return p;
}

Random& Services::random(RandomStream stream) const {
    const auto i = static_cast<size_t>(stream);
    // The seed is taken at first use only; reseeding the platform's source later leaves an
    // existing stream unchanged.
    if (!streams_.at(i))
        streams_[i] = std::make_unique<Random>(platform_.random->stream_seed(i));
    return *streams_[i];
}

}  // namespace velk
