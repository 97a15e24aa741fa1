#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SignalSpy.h"

// Spies that share one record of what ran, in order. spy("open") is a spy
// (made on first use, kept here) whose every emission appends "open" to
// calls; bind it like a slot:
//
//   SpyJournal journal;
//   menu->connectItem(2, journal.spy("open"), SignalSpy::Slot);
//   ... choose the item ...
//   EXPECT_EQ(journal.calls, std::vector<std::string>{"open"});
//
// hook, when set, runs inside every emission with the label (to look at the
// screen at that moment).
class SpyJournal {
public:
    SignalSpy* spy(const std::string& label);

    std::vector<std::string> calls;
    std::function<void(const std::string&)> hook;

private:
    std::map<std::string, std::unique_ptr<SignalSpy>> spies_;
};
