/*
 * Hands out one spy per label, all writing to the same list of calls.
 */
#include "SpyJournal.h"

SignalSpy* SpyJournal::spy(const std::string& label) {
    auto& slot = spies_[label];
    if (!slot) {
        slot = std::make_unique<SignalSpy>(label, &calls);
        // hook is looked up at each emission, so it may be set after the spy was made.
        slot->onEmission = [this](const SignalSpy& s) {
            if (hook) hook(s.label());
        };
    }
    return slot.get();
}
